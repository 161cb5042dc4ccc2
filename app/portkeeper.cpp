#include "app/portkeeper.h"

#include "app/wording.h"
#include "link/portmap.h"
#include "link/traffic.h"

using serial::ErrorKind;

namespace {

const QString kLineSettings = QStringLiteral("9600,o,8,1");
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
    case ErrorKind::Other:
        break;
    }
    return "failed";
}

} // namespace

PortKeeper::PortKeeper(serial::SerialLine& line, exchange::Scheduler& scheduler, PortMap portMap,
                       ShowMessage showMessage)
    : line_(line), scheduler_(scheduler), portMap_(std::move(portMap)),
      hostPortCount_([] { return int(serial::hostPorts().size()); }),
      showMessage_(std::move(showMessage)) {
    retryTimer_.setInterval(kRetryMs);
    connect(&retryTimer_, &QTimer::timeout, this, &PortKeeper::retry);
    connect(&line_, &serial::SerialLine::lost, this, &PortKeeper::onLost);
}

void PortKeeper::choose(int port) {
    retryTimer_.stop();
    // Nothing goes out from the moment of the choice until the port is open.
    scheduler_.setPortOpen(false);
    port_ = port;
    openedOnce_ = false;
    device_ = portMap_ ? portMap_(port) : QString();
    emit deviceChanged(device_);
    tryOpen(true);
}

void PortKeeper::retry() {
    if (line_.isOpen()) {
        retryTimer_.stop();
        return;
    }
    const QString device = portMap_ ? portMap_(port_) : QString();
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
            qCInfo(serial::trafficLog, "ev - Com%d has no device", port_);
            text = noDeviceText(port_, hostPortCount_ ? hostPortCount_() : 0);
        }
    } else if (line_.open(device_, *serial::parseLineSettings(kLineSettings))) {
        retryTimer_.stop();
        qCInfo(serial::trafficLog, "ev %s Com%d %s", qUtf8Printable(device_), port_,
               openedOnce_ ? "reopened" : "opened");
        openedOnce_ = true;
        scheduler_.setPortOpen(true);
        return;
    } else if (firstOfChoice) {
        qCInfo(serial::trafficLog, "ev %s Com%d open failed: %s (%s)", qUtf8Printable(device_),
               port_, logWords(line_.errorKind()), qUtf8Printable(line_.errorText()));
        text = portErrorText(port_, device_, line_.errorKind(), line_.errorText());
    }
    // Tries go on while the box is up: a device that appears meanwhile is taken up.
    retryTimer_.start();
    if (firstOfChoice) {
        showMessage_(text);
    }
}

void PortKeeper::onLost(const QString& description) {
    // The scheduler has heard it too (it stops sending and shows the port missing); no box.
    qCInfo(serial::trafficLog, "ev %s Com%d lost: %s", qUtf8Printable(line_.path()), port_,
           qUtf8Printable(description));
    retryTimer_.start();
}

QString portErrorText(int port, const QString& device, ErrorKind kind, const QString& detail) {
    return Wording::portError(port, device, kind, detail);
}

QString noDeviceText(int port, int hostPorts) {
    return Wording::noDevice(port, hostPorts);
}
