#include "app/portkeeper.h"

#include "link/endpoint.h"
#include "link/portmap.h"
#include "link/traffic.h"

#include <utility>

using serial::ErrorKind;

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

PortKeeper::PortKeeper(serial::SerialLine& line, exchange::Scheduler& scheduler, PortMap portMap,
                       ShowMessage showMessage)
    : line_(line), scheduler_(scheduler), portMap_(std::move(portMap)),
      hostPortCount_([] { return int(serial::hostPorts().size()); }),
      showMessage_(std::move(showMessage)) {
    retryTimer_.setInterval(kRetryMs);
    connect(&retryTimer_, &QTimer::timeout, this, &PortKeeper::retry);
    connect(&line_, &serial::SerialLine::lost, this, &PortKeeper::onLost);
    connect(&line_, &serial::SerialLine::opened, this, &PortKeeper::onOpened);
    connect(&line_, &serial::SerialLine::openFailed, this, &PortKeeper::onOpenFailed);
}

QString PortKeeper::choiceName() const {
    return port_ > 0 ? QStringLiteral("Com%1").arg(port_) : spec_;
}

QString PortKeeper::logChoice() const {
    // A spec names itself; a Com n follows its device: "/dev/ttyUSB0 Com1".
    return port_ > 0 ? QStringLiteral(" Com%1").arg(port_) : QString();
}

void PortKeeper::choose(int port) {
    retryTimer_.stop();
    // Nothing goes out from the moment of the choice until the port is open.
    scheduler_.setPortOpen(false);
    if (line_.isOpen()) {
        qCInfo(serial::trafficLog, "ev %s Com%d closed", qUtf8Printable(line_.path()), port_);
        line_.close();
    }
    port_ = port;
    spec_.clear();
    openedOnce_ = false;
    device_ = portMap_ ? portMap_(port) : QString();
    emit deviceChanged(device_);
    tryOpen(true);
}

void PortKeeper::chooseSpec(const QString& spec) {
    retryTimer_.stop();
    scheduler_.setPortOpen(false);
    port_ = 0;
    spec_ = spec;
    openedOnce_ = false;
    device_ = spec;
    emit deviceChanged(device_);
    tryOpen(true);
}

void PortKeeper::retry() {
    if (line_.isOpen() || line_.opening()) {
        retryTimer_.stop();
        return;
    }
    const QString device = port_ == 0 ? spec_ : portMap_ ? portMap_(port_) : QString();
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
    } else if (line_.open(device_, settings_)) {
        onOpened();
        return;
    } else if (line_.opening()) {
        // A connect under way: its end comes as opened() or openFailed() of the line.
        retryTimer_.stop();
        firstOfPendingOpen_ = firstOfChoice;
        return;
    } else if (firstOfChoice) {
        const serial::PortHolder holder = line_.holder();
        const QString by = holder.pid == 0
                               ? QString()
                               : QStringLiteral(" (%1, PID %2)")
                                     .arg(holder.name.isEmpty() ? QStringLiteral("?") : holder.name)
                                     .arg(holder.pid);
        qCInfo(serial::trafficLog, "ev %s%s open failed: %s%s (%s)", qUtf8Printable(device_),
               qUtf8Printable(logChoice()), logWords(line_.errorKind()), qUtf8Printable(by),
               qUtf8Printable(line_.errorText()));
        text = portErrorText(port_, device_, line_.errorKind(), line_.errorText(),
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
    qCInfo(serial::trafficLog, "ev %s%s %s", qUtf8Printable(device_), qUtf8Printable(logChoice()),
           openedOnce_ ? "reopened" : "opened");
    openedOnce_ = true;
    scheduler_.setPortOpen(true);
}

void PortKeeper::onOpenFailed() {
    const bool first = std::exchange(firstOfPendingOpen_, false);
    retryTimer_.start();
    if (!first) {
        return;
    }
    qCInfo(serial::trafficLog, "ev %s%s open failed: %s (%s)", qUtf8Printable(device_),
           qUtf8Printable(logChoice()), logWords(line_.errorKind()),
           qUtf8Printable(line_.errorText()));
    // From the event loop, not inside the socket's own handler: the box's loop may run a retry,
    // which reopens that socket.
    QMetaObject::invokeMethod(
        this,
        [this, text = portErrorText(port_, device_, line_.errorKind(), line_.errorText(),
                                    settings_.baudRate)] { showMessage_(text); },
        Qt::QueuedConnection);
}

void PortKeeper::onLost(const QString& description) {
    // The scheduler has heard it too and stopped the exchange; no box.
    scheduler_.setPortOpen(false);
    qCInfo(serial::trafficLog, "ev %s%s lost: %s", qUtf8Printable(line_.path()),
           qUtf8Printable(logChoice()), qUtf8Printable(description));
    retryTimer_.start();
}

QString portErrorText(int port, const QString& device, ErrorKind kind, const QString& detail,
                      int baud, const serial::PortHolder& holder) {
    // A TCP endpoint is named as HOST:PORT in the words of its causes.
    const auto endpoint = serial::parseTcpSpec(device);
    const QString where = endpoint ? endpoint->text() : device;
    QString what;
    switch (kind) {
    case ErrorKind::NoSuchDevice:
        what = QStringLiteral("设备不存在。请检查串口适配器和电缆是否插好；设备出现后会自动连接。");
        break;
    case ErrorKind::PermissionDenied:
        what = QStringLiteral("没有权限。请将当前用户加入 dialout 组后重新登录。");
        break;
    case ErrorKind::InUse:
        // The lock file's process, which may be another user's: the operator cannot close it
        // from here, but can find it (its name, its PID for ps or the system monitor).
        if (holder.pid != 0 && !holder.name.isEmpty()) {
            what = PortKeeper::tr("通讯口正被程序 %1（进程号 %2）使用。请关闭该程序（例如另一个"
                                  "操作面板或串口终端，它可能属于另一个用户）；通讯口空出后会自动"
                                  "连接。")
                       .arg(holder.name)
                       .arg(holder.pid);
        } else if (holder.pid != 0) {
            what = PortKeeper::tr("通讯口正被进程号为 %1 的程序使用。请关闭该程序（例如另一个操作"
                                  "面板或串口终端，它可能属于另一个用户）；通讯口空出后会自动连接"
                                  "。")
                       .arg(holder.pid);
        } else {
            what = QStringLiteral("通讯口正被其他程序使用。请关闭占用它的程序（例如另一个操作面板"
                                  "或串口终端）；通讯口空出后会自动连接。");
        }
        break;
    case ErrorKind::NotSerial:
        what = QStringLiteral("这不是串口设备。请选择串口适配器所在的通讯口，或将 FP0PANEL_COM%1 "
                              "设为串口设备。")
                   .arg(port);
        break;
    case ErrorKind::SettingsRefused:
        what = QStringLiteral("设备不接受通讯参数 %1 波特、8 位数据、奇校验、1 位停止位。请确认"
                              "它是支持奇校验的串口。")
                   .arg(baud);
        break;
    case ErrorKind::BadEndpoint:
        what =
            PortKeeper::tr("网络地址无效。请写成 tcp://主机:端口，例如 tcp://192.168.1.10:9094。");
        break;
    case ErrorKind::ConnectionRefused:
        what = PortKeeper::tr(
                   "%1 拒绝连接：该端口没有服务在监听。请检查串口服务器的地址、端口号以及它是否"
                   "已开机；服务器恢复后会自动连接。")
                   .arg(where);
        break;
    case ErrorKind::HostNotFound:
        what = PortKeeper::tr(
                   "找不到主机 %1。请检查主机名是否写对以及网络的域名设置；找到后会自动连接。")
                   .arg(where);
        break;
    case ErrorKind::NetworkUnreachable:
        what = PortKeeper::tr(
                   "网络不可达，无法到达 %1。请检查网线和本机的网络设置；网络恢复后会自动连接。")
                   .arg(where);
        break;
    case ErrorKind::ConnectTimeout:
        what = PortKeeper::tr(
                   "连接 %1 没有应答。请检查地址是否正确、串口服务器是否已开机，以及防火墙是否放行"
                   "该端口；之后会自动重试。")
                   .arg(where);
        break;
    case ErrorKind::ClosedByPeer:
        what = PortKeeper::tr(
                   "%1 关闭了连接。请检查串口服务器是否只允许一个客户端，是否被其他程序占用；之后会"
                   "自动重试。")
                   .arg(where);
        break;
    case ErrorKind::None:
    case ErrorKind::Other:
        what = QStringLiteral("打开失败。请检查设备。");
        break;
    }
    QString text = port > 0 ? QStringLiteral("无法打开通讯口 Com%1（%2）：").arg(port).arg(where)
                            : PortKeeper::tr("无法打开通讯口 %1：").arg(where);
    text += what;
    if (!detail.isEmpty()) {
        text += QStringLiteral("（%1）").arg(detail);
    }
    return text;
}

QString noDeviceText(int port, int hostPorts) {
    QString what;
    if (hostPorts <= 0) {
        what =
            QStringLiteral("这台电脑没有串口。请插上串口适配器（插上后会自动连接），或用环境变量 "
                           "FP0PANEL_COM%1 指定设备。")
                .arg(port);
    } else {
        const QString range = hostPorts == 1 ? QStringLiteral("Com1")
                                             : QStringLiteral("Com1 至 Com%1").arg(hostPorts);
        what = QStringLiteral("这台电脑只有 %1 个串口（%2）。请选择其中一个，或用环境变量 "
                              "FP0PANEL_COM%3 指定设备。")
                   .arg(hostPorts)
                   .arg(range)
                   .arg(port);
    }
    return QStringLiteral("无法打开通讯口 Com%1：").arg(port) + what;
}
