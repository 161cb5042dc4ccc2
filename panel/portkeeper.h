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
#include "link/line.h"

#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>

namespace panel {

class PortKeeper : public QObject {
    Q_OBJECT
public:
    using PortMap = std::function<QString(int port)>; // host device path of Com n, empty if none
    using HostPortCount = std::function<int()>;       // serial ports the host has

    using ShowMessage = std::function<void(const QString& text)>; // the window's one box at a time

    PortKeeper(linklayer::Line& line, exchange::Scheduler& scheduler, PortMap portMap,
               ShowMessage showMessage);

    // Com n chosen (1..10): opened now, whether or not it is open already.
    void choose(int port);
    // A port name chosen (a device path or "tcp://HOST:PORT"): opened now, tried as Com n is.
    void chooseTarget(const QString& target);

    // The port let go for another user in this program (the search for a PLC): closed, nothing
    // sent, no tries, until the next choose() or chooseTarget().
    void release();

    // The line settings of every open from the next on (9600, 8 data bits, odd parity, 1 stop
    // bit unless told).
    void setLineSettings(const linklayer::LineSettings& settings) { settings_ = settings; }
    const linklayer::LineSettings& lineSettings() const { return settings_; }
    // The device behind the chosen Com n at its last try (the target itself, when one is
    // chosen); empty when Com n has none.
    QString device() const { return device_; }
    // The device the port map names for Com n now; empty when it names none.
    QString deviceOf(int com) const { return portMap_ ? portMap_(com) : QString(); }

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

    linklayer::Line& line_;
    exchange::Scheduler& scheduler_;
    PortMap portMap_;
    HostPortCount hostPortCount_;
    ShowMessage showMessage_;
    QTimer retryTimer_;
    int port_ = 0;
    QString device_;
    linklayer::LineSettings settings_;
    bool firstOfPendingOpen_ = false; // the open going on is the first of its choice
    bool openedOnce_ = false;         // the choice has been open: the next open is a reopening
};

} // namespace panel
