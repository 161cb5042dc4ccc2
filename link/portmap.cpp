#include "link/portmap.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QSerialPortInfo>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <time.h>
#endif

namespace linklayer {
namespace {

bool isAdapter(const QString& path) {
    const QString name = path.section(u'/', -1);
    return name.startsWith(u"ttyUSB") || name.startsWith(u"ttyACM");
}

} // namespace

QStringList orderHostPorts(QStringList ports) {
    // Natural order (ttyS2 before ttyS10). Qt's collator in the C locale, the one of a C.UTF-8
    // or root session, compares code points and ignores the numeric mode; device names are
    // ASCII, so English collation (ICU's own data, no locale package needed) gives the same
    // order everywhere. One collator a call: it is not shared between threads.
    QCollator natural{QLocale(QLocale::English)};
    natural.setNumericMode(true);
    std::stable_sort(ports.begin(), ports.end(), [&natural](const QString& a, const QString& b) {
        const bool ua = isAdapter(a);
        const bool ub = isAdapter(b);
        if (ua != ub) {
            return ua;
        }
        const int order = natural.compare(a, b);
        return order != 0 ? order < 0 : a < b;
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

} // namespace linklayer
