#include "panel/portkeeper.h"

#include "link/endpoint.h"
#include "link/portmap.h"
#include "link/traffic.h"
#include "wording/wording.h"

#include <utility>

namespace panel {

using linklayer::ErrorKind;

namespace {

// About once a second: an adapter plugged back in is taken up at once to the operator's eye, and
// a try costs a failed open() (or the host's port list) at most.
constexpr int kRetryMs = 1000;

// The cause in the traffic log's words.
const char* logWords(ErrorKind kind) {
    switch (kind) {
    case ErrorKind::None:
        return "no error";
    case ErrorKind::NoSuchDevice:
        return "no such device";
    case ErrorKind::PermissionDenied:
        return "permission denied";
    case ErrorKind::InUse:
        return "in use by another program";
    case ErrorKind::NotSerial:
        return "not a serial device";
    case ErrorKind::SettingsRefused:
        return "line settings refused";
    case ErrorKind::BadEndpoint:
        return "not tcp://HOST:PORT";
    case ErrorKind::ConnectionRefused:
        return "connection refused";
    case ErrorKind::HostNotFound:
        return "host not found";
    case ErrorKind::NetworkUnreachable:
        return "network unreachable";
    case ErrorKind::ConnectTimeout:
        return "no answer to the connect";
    case ErrorKind::ClosedByPeer:
        return "closed by the peer";
    case ErrorKind::Other:
        break;
    }
    return "failed";
}

} // namespace

PortKeeper::PortKeeper(linklayer::Line& line, exchange::Scheduler& scheduler, PortMap portMap,
                       ShowMessage showMessage)
    : line_(line), scheduler_(scheduler), portMap_(std::move(portMap)),
      hostPortCount_([] { return int(linklayer::hostPorts().size()); }),
      showMessage_(std::move(showMessage)) {
    retryTimer_.setInterval(kRetryMs);
    connect(&retryTimer_, &QTimer::timeout, this, &PortKeeper::retry);
    connect(&line_, &linklayer::Line::lost, this, &PortKeeper::onLost);
    connect(&line_, &linklayer::Line::opened, this, &PortKeeper::onOpened);
    connect(&line_, &linklayer::Line::openFailed, this, &PortKeeper::onOpenFailed);
}

QString PortKeeper::logChoice() const {
    // A target names itself; a Com n follows its device: "/dev/ttyUSB0 Com1".
    return port_ > 0 ? QStringLiteral(" Com%1").arg(port_) : QString();
}

void PortKeeper::choose(int port) {
    retryTimer_.stop();
    // Nothing goes out from the moment of the choice until the port is open.
    scheduler_.setPortOpen(false);
    if (line_.isOpen()) {
        qCInfo(linklayer::trafficLog, "ev %s Com%d closed", qUtf8Printable(line_.path()), port_);
        line_.close();
    }
    port_ = port;
    openedOnce_ = false;
    device_ = deviceOf(port);
    emit deviceChanged(device_);
    tryOpen(true);
}

void PortKeeper::chooseTarget(const QString& target) {
    retryTimer_.stop();
    scheduler_.setPortOpen(false);
    port_ = 0;
    openedOnce_ = false;
    device_ = target;
    emit deviceChanged(device_);
    tryOpen(true);
}

void PortKeeper::release() {
    retryTimer_.stop();
    scheduler_.setPortOpen(false);
    if (line_.isOpen() || line_.opening()) {
        qCInfo(linklayer::trafficLog, "ev %s%s released", qUtf8Printable(line_.path()),
               qUtf8Printable(logChoice()));
        line_.close();
    }
}

void PortKeeper::retry() {
    if (line_.isOpen() || line_.opening()) {
        retryTimer_.stop();
        return;
    }
    // A target is its own device; a Com n may have another since the last try.
    const QString device = port_ == 0 ? device_ : deviceOf(port_);
    if (device != device_) {
        device_ = device;
        emit deviceChanged(device_);
    }
    tryOpen(false);
}

void PortKeeper::tryOpen(bool firstOfChoice) {
    QString text;
    if (device_.isEmpty()) {
        line_.close();
        if (firstOfChoice) {
            qCInfo(linklayer::trafficLog, "ev - Com%d has no device", port_);
            text = wording::Wording::noDevice(port_, hostPortCount_ ? hostPortCount_() : 0);
        }
    } else if (line_.open(device_, settings_)) {
        onOpened();
        return;
    } else if (line_.opening()) {
        // A connect under way: its end comes as opened() or openFailed() of the line.
        retryTimer_.stop();
        firstOfPendingOpen_ = firstOfChoice;
        return;
    } else if (firstOfChoice) {
        const linklayer::PortHolder holder = line_.holder();
        const QString by = holder.pid == 0
                               ? QString()
                               : QStringLiteral(" (%1, PID %2)")
                                     .arg(holder.name.isEmpty() ? QStringLiteral("?") : holder.name)
                                     .arg(holder.pid);
        qCInfo(linklayer::trafficLog, "ev %s%s open failed: %s%s (%s)", qUtf8Printable(device_),
               qUtf8Printable(logChoice()), logWords(line_.errorKind()), qUtf8Printable(by),
               qUtf8Printable(line_.errorText()));
        text = wording::Wording::portError(port_, device_, line_.errorKind(), line_.errorText(),
                                           settings_.baudRate, holder);
    }
    // Tries go on while the box is up: a device that appears meanwhile is taken up.
    retryTimer_.start();
    if (firstOfChoice) {
        showMessage_(text);
    }
}

void PortKeeper::onOpened() {
    retryTimer_.stop();
    qCInfo(linklayer::trafficLog, "ev %s%s %s", qUtf8Printable(device_),
           qUtf8Printable(logChoice()), openedOnce_ ? "reopened" : "opened");
    openedOnce_ = true;
    scheduler_.setPortOpen(true);
}

void PortKeeper::onOpenFailed() {
    const bool first = std::exchange(firstOfPendingOpen_, false);
    retryTimer_.start();
    if (!first) {
        return;
    }
    qCInfo(linklayer::trafficLog, "ev %s%s open failed: %s (%s)", qUtf8Printable(device_),
           qUtf8Printable(logChoice()), logWords(line_.errorKind()),
           qUtf8Printable(line_.errorText()));
    // From the event loop, not inside the socket's own handler: the box's loop may run a retry,
    // which reopens that socket.
    QMetaObject::invokeMethod(
        this,
        [this, text = wording::Wording::portError(port_, device_, line_.errorKind(),
                                                  line_.errorText(), settings_.baudRate)] {
            showMessage_(text);
        },
        Qt::QueuedConnection);
}

void PortKeeper::onLost(const QString& description) {
    // The scheduler has heard it too and stopped the exchange; no box.
    scheduler_.setPortOpen(false);
    qCInfo(linklayer::trafficLog, "ev %s%s lost: %s", qUtf8Printable(line_.path()),
           qUtf8Printable(logChoice()), qUtf8Printable(description));
    retryTimer_.start();
}

} // namespace panel
