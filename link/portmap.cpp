#include "link/portmap.h"

#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <time.h>
#endif

namespace serial {
namespace {

bool isAdapter(const QString& path) {
    const QString name = path.section(u'/', -1);
    return name.startsWith(u"ttyUSB") || name.startsWith(u"ttyACM");
}

// Natural order: the text part, then the trailing number as a number.
bool naturalLess(const QString& a, const QString& b) {
    static const QRegularExpression tail(QStringLiteral("^(.*?)(\\d+)$"));
    const auto ma = tail.match(a);
    const auto mb = tail.match(b);
    const QString sa = ma.hasMatch() ? ma.captured(1) : a;
    const QString sb = mb.hasMatch() ? mb.captured(1) : b;
    if (sa != sb) {
        return sa < sb;
    }
    const qlonglong na = ma.hasMatch() ? ma.captured(2).toLongLong() : -1;
    const qlonglong nb = mb.hasMatch() ? mb.captured(2).toLongLong() : -1;
    if (na != nb) {
        return na < nb;
    }
    return a < b;
}

} // namespace

QStringList orderHostPorts(QStringList ports) {
    std::stable_sort(ports.begin(), ports.end(), [](const QString& a, const QString& b) {
        const bool ua = isAdapter(a);
        const bool ub = isAdapter(b);
        if (ua != ub) {
            return ua;
        }
        return naturalLess(a, b);
    });
    return ports;
}

QString comPortDevice(int n) {
    const QByteArray name = "FP0PANEL_COM" + QByteArray::number(n);
    if (qEnvironmentVariableIsSet(name.constData())) {
        return qEnvironmentVariable(name.constData());
    }
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(n);
#else
    const QStringList ports = hostPorts();
    return (n >= 1 && n <= ports.size()) ? ports[n - 1] : QString();
#endif
}

namespace {

QStringList listHostPorts() {
    QStringList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.append(info.systemLocation());
    }
    return orderHostPorts(ports);
}

} // namespace

QStringList hostPorts() {
#ifdef Q_OS_WIN
    return {};
#elif defined(Q_OS_UNIX)
    // The host's list costs some 15 ms of CPU (udev's record of every terminal), and the tries of
    // a missing port ask for it once a second. A port comes and goes with its node in /dev, so
    // the list is kept while /dev stands unchanged; for a few seconds after a change it is made
    // anew at every call, while udev finishes its records of the new device.
    constexpr time_t kSettleSeconds = 3;
    static QMutex mutex;
    static QStringList kept;
    static timespec keptFor{-1, 0}; // the mtime of /dev the list was made for
    const QMutexLocker lock(&mutex);
    struct stat dev {};
    if (::stat("/dev", &dev) != 0) {
        return listHostPorts();
    }
    if (dev.st_mtim.tv_sec == keptFor.tv_sec && dev.st_mtim.tv_nsec == keptFor.tv_nsec) {
        return kept;
    }
    kept = listHostPorts();
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    keptFor = now.tv_sec - dev.st_mtim.tv_sec >= kSettleSeconds ? dev.st_mtim : timespec{-1, 0};
    return kept;
#else
    return listHostPorts();
#endif
}

QString stableDeviceName(const QString& device, const QString& byIdFolder) {
    if (device.isEmpty()) {
        return {};
    }
    const QString target = QFileInfo(device).canonicalFilePath();
    if (target.isEmpty()) {
        return {};
    }
    const QDir folder(byIdFolder);
    for (const QFileInfo& link :
         folder.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name)) {
        if (link.isSymLink() && link.canonicalFilePath() == target) {
            return link.absoluteFilePath();
        }
    }
    return {};
}

bool sameDevice(const QString& a, const QString& b) {
    if (a.isEmpty() || b.isEmpty()) {
        return false;
    }
    const QString ca = QFileInfo(a).canonicalFilePath();
    return !ca.isEmpty() && ca == QFileInfo(b).canonicalFilePath();
}

QHash<QString, PortFacts> hostPortFacts() {
    QHash<QString, PortFacts> facts;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        facts.insert(info.systemLocation(),
                     {info.description(), info.manufacturer(), info.serialNumber()});
    }
    return facts;
}

} // namespace serial
