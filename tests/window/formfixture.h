/*
 * Lets a test feed the form a framed reply, fire its timer by hand and look at the bytes that one
 * tick wrote.
 */
#pragma once
// A Form1 over a memory device, with every message box answered and recorded.

#include "app/form1.h"
#include "link/frame.h"
#include "link/memorydevice.h"

struct RecordingMessages : MessageSeam {
    QStringList shown;
    void information(QWidget*, const QString& text) override { shown << text; }
};

struct FormFixture {
    RecordingMessages messages;
    // The form's unique_ptr owns it. Declared before form, whose initializer uses both it and
    // messages.
    comm::MemoryDevice* device = new comm::MemoryDevice;
    Form1 form{std::unique_ptr<comm::SerialDevice>(device),
               [](int n) { return QStringLiteral("/dev/com%1").arg(n); }, messages};

    exchange::ExchangeState& state() { return form.state; }
    QByteArray tick() {
        device->written.clear();
        form.scheduler.Timer1Tick();
        return device->written;
    }
    void answer(const QString& body) { device->feed(comm::ToWire(comm::Frame(body))); }
};
