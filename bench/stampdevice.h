#pragma once
// The real serial port with a clock read at its edges: when received bytes are handed up, when the
// handlers of that delivery are done, and when a frame is handed down. It lets the in-process
// window show where the time between a reply and the next frame goes.

#include "link/qserialdevice.h"

#include <functional>

namespace bench {

class StampDevice final : public linklayer::LineDevice {
    Q_OBJECT
public:
    explicit StampDevice(QObject* parent = nullptr);

    bool open(const QString& path, const linklayer::LineSettings& settings) override;
    void close() override { port_.close(); }
    bool isOpen() const override { return port_.isOpen(); }
    QString errorString() const override { return port_.errorString(); }
    linklayer::ErrorKind errorKind() const override { return port_.errorKind(); }
    void write(const QByteArray& bytes) override;
    QByteArray readAll() override { return port_.readAll(); }
    QByteArray discardInput() override { return port_.discardInput(); }
    void discardOutput() override { port_.discardOutput(); }

    // Called with the time a delivery began, once everything it set off has run.
    std::function<void(qint64 deliveredUs)> afterDelivery;
    // Called with the time a frame was handed to the port.
    std::function<void(qint64 writtenUs)> onWrite;

private:
    linklayer::QSerialDevice port_;
};

} // namespace bench
