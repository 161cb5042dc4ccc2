#include "link/portmap.h"

#include <QRegularExpression>
#include <QSerialPortInfo>
#include <algorithm>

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

QStringList hostPorts() {
#ifdef Q_OS_WIN
    return {};
#else
    QStringList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        ports.append(info.systemLocation());
    }
    return orderHostPorts(ports);
#endif
}

} // namespace serial
