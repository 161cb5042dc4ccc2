#pragma once

#include "link/serialdevice.h"

#include <QSerialPort>

namespace comm {

// A host serial port (or a pty) through QSerialPort.
class QSerialDevice final : public SerialDevice {
    Q_OBJECT
public:
    explicit QSerialDevice(QObject* parent = nullptr);

    bool open(const QString& path, const LineSettings& settings) override;
    void close() override;
    bool isOpen() const override { return port_.isOpen(); }
    QString errorString() const override { return port_.errorString(); }
    void write(const QByteArray& bytes) override;
    QByteArray readAll() override { return port_.readAll(); }
    void discardInput() override;
    void discardOutput() override;
    void setWakeThreshold(int characters) override;

private:
    void onError(QSerialPort::SerialPortError error);

    QSerialPort port_;
    bool failedOnce_ = false;
};

} // namespace comm
