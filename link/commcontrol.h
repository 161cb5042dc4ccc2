#pragma once
// The serial port control `fp0`: the port seen as a set of properties (port number, line
// settings, buffers, receive threshold) and one event, OnComm, raised with CommEvent 2 once the
// receive buffer holds at least RThreshold characters. Only this class touches the device.

#include "link/serialdevice.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

namespace comm {

// Parses "9600,o,8,1" (baud, parity n/o/e/m/s, data bits 5-8, stop bits 1/1.5/2).
std::optional<LineSettings> ParseSettings(QStringView text);

class CommControl : public QObject {
    Q_OBJECT
public:
    static constexpr int EvReceive = 2;
    using PortMap = std::function<QString(int port)>; // host device path of Com n, empty if none

    CommControl(std::unique_ptr<SerialDevice> device, PortMap map, QObject* parent = nullptr);
    ~CommControl() override;

    bool PortOpen() const;
    // Writing true opens CommPort with Settings; returns false with ErrorDescription() on failure.
    bool setPortOpen(bool open);
    QString ErrorDescription() const { return error_; }

    int CommPort() const { return commPort_; }
    void setCommPort(int port) { commPort_ = port; }
    QString DevicePath(int port) const { return map_ ? map_(port) : QString(); }

    QString Settings() const { return settingsText_; }
    bool setSettings(const QString& text);

    int InputLen() const { return inputLen_; }
    void setInputLen(int n) { inputLen_ = n; }

    int InBufferCount() const { return static_cast<int>(in_.size()); }
    void setInBufferCount(int n);  // only 0: discard what was received and not read
    void setOutBufferCount(int n); // only 0: discard what was not yet transmitted

    int RThreshold() const { return threshold_; }
    void setRThreshold(int n);

    void setOutput(const QString& text);
    QString Input();

    int CommEvent() const { return commEvent_; }

signals:
    void OnComm();
    // The open port failed (pulled adapter, far end gone) and has been closed.
    void portLost(const QString& description);

private:
    void onReadyRead();
    void onFailed(const QString& description);

    std::unique_ptr<SerialDevice> device_;
    PortMap map_;
    int commPort_ = 1;
    QString settingsText_ = QStringLiteral("9600,o,8,1");
    LineSettings settings_;
    int inputLen_ = 0;
    int threshold_ = 0;
    int commEvent_ = 0;
    QByteArray in_;
    QString error_;
};

} // namespace comm
