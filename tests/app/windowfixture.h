#pragma once
// A PanelWindow over a memory device, with every message box answered and recorded.

#include "lineoptions/options.h"
#include "link/memorydevice.h"
#include "panel/panelwindow.h"
#include "protocol/frame.h"
#include "wording/wording.h"

struct RecordingMessages : panel::MessageSeam {
    QStringList shown;
    void information(QWidget*, const QString& text) override { shown << text; }
};

struct WindowFixture {
    RecordingMessages messages;
    linklayer::MemoryDevice* device = new linklayer::MemoryDevice;
    panel::PanelWindow window;

    // Com n is /dev/comN, unless the map says otherwise.
    WindowFixture() : WindowFixture([](int n) { return QStringLiteral("/dev/com%1").arg(n); }) {}
    explicit WindowFixture(panel::PanelWindow::PortMap map)
        : window(std::unique_ptr<linklayer::LineDevice>(device), std::move(map), messages) {}

    // One send tick; returns the bytes it wrote.
    QByteArray tick() {
        device->written.clear();
        window.scheduler.onSendTick();
        return device->written;
    }
    void answer(const QString& body) { device->feed(protocol::toWire(protocol::frame(body))); }
};

// The port box's tooltip of a window on the default line, with `port` as the box names it.
inline QString onDefaultLine(const QString& port) {
    return wording::Wording::lineInUse(port, linklayer::LineSettings{}.baudRate,
                                       protocol::kDefaultStation, lineoptions::kDefaultGapMs);
}
