#pragma once
// The port the window talks through, kept open. The operator's choice of Com n (or a port name
// given at start: a device path or "tcp://HOST:PORT") is opened with the line settings; a TCP
// endpoint connects in the background, and its outcome comes back as for a serial port. While it
// is not open (it failed to open, or the open port was lost) it is
// tried again about once a second, each try resolving Com n afresh, so that an adapter that comes
// back, under its old device name or a new one, is taken up with no click. Only the first failure
// of a choice shows a box; the tries after it and the loss of an open port are silent, the link
// status says it. Choosing another entry ends the tries of the old one.

#include "exchange/scheduler.h"
#include "link/serialline.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

class PortKeeper : public QObject {
    Q_OBJECT
public:
    using PortMap = std::function<QString(int port)>; // host device path of Com n, empty if none
    using HostPortCount = std::function<int()>;       // serial ports the host has

    using ShowMessage = std::function<void(const QString& text)>; // the window's one box at a time

    PortKeeper(serial::SerialLine& line, exchange::Scheduler& scheduler, PortMap portMap,
               ShowMessage showMessage);

    // Com n chosen (1..10): opened now, whether or not it is open already.
    void choose(int port);
    // A port name chosen (a device path or "tcp://HOST:PORT"): opened now, tried as Com n is.
    void chooseTarget(const QString& target);
    // Com n chosen, or 0 for a target.
    int chosenPort() const { return port_; }
    // "Com3", or the target chosen: the port as the operator chose it.
    QString choiceName() const;

    // The line settings of every open from the next on (9600, 8 data bits, odd parity, 1 stop
    // bit unless told).
    void setLineSettings(const serial::LineSettings& settings) { settings_ = settings; }
    const serial::LineSettings& lineSettings() const { return settings_; }
    // The device behind the chosen Com n at its last try; empty when Com n has none.
    QString device() const { return device_; }

    // Whether the chosen port is being tried again, and how often.
    bool retrying() const { return retryTimer_.isActive(); }
    int retryIntervalMs() const { return retryTimer_.interval(); }
    void setRetryInterval(int ms) { retryTimer_.setInterval(ms); }
    // One try, as the timer makes it. Public so that tests can step time instead of waiting.
    void retry();

    // Counts the host's serial ports for the words of a Com n with no device; the host's own
    // list unless a test sets another.
    void setHostPortCount(HostPortCount count) { hostPortCount_ = std::move(count); }

signals:
    // The device behind the chosen Com n, at the choice and whenever a try finds another.
    void deviceChanged(const QString& path);

private:
    void tryOpen(bool firstOfChoice);
    void onOpened();
    void onOpenFailed();
    void onLost(const QString& description);
    QString logChoice() const;

    serial::SerialLine& line_;
    exchange::Scheduler& scheduler_;
    PortMap portMap_;
    HostPortCount hostPortCount_;
    ShowMessage showMessage_;
    QTimer retryTimer_;
    int port_ = 0;
    QString target_; // the target chosen, when port_ is 0
    QString device_;
    serial::LineSettings settings_;
    bool firstOfPendingOpen_ = false; // the open going on is the first of its choice
    bool openedOnce_ = false;         // the choice has been open: the next open is a reopening
};

// The box of a failed open of Com `port` (0: the target `device` itself) at `device`, in the
// window's language: which port and device (HOST:PORT for a TCP endpoint), what happened, what
// to do, then the device layer's own text in brackets. `baud`: of the line settings refused. A
// port in use names the process that holds it, where its lock file says.
QString portErrorText(int port, const QString& device, serial::ErrorKind kind,
                      const QString& detail, int baud = 9600,
                      const serial::PortHolder& holder = {});
// The box of a Com n that has no device: no FP0PANEL_COMn names one and the host has fewer than
// n serial ports.
QString noDeviceText(int port, int hostPorts);
