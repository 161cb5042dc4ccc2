#include "link/endpoint.h"

#include <QHostAddress>
#include <algorithm>

namespace linklayer {
namespace {

constexpr QStringView kScheme = u"tcp://";

bool isNameCharacter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
           c == u'-' || c == u'.' || c == u'_';
}

// A host name: labels of letters, digits, '-' and '_', separated by single dots. One made only
// of digits and dots is an IPv4 address, and must be a valid one.
bool isHost(QStringView host) {
    if (host.isEmpty() || host.size() > 253 ||
        !std::all_of(host.begin(), host.end(), isNameCharacter)) {
        return false;
    }
    if (host.startsWith(u'.') || host.endsWith(u'.') || host.contains(u"..")) {
        return false;
    }
    const bool numeric = std::all_of(host.begin(), host.end(),
                                     [](QChar c) { return c == u'.' || (c >= u'0' && c <= u'9'); });
    // The count of dots demands all four parts, so "10.1" is refused and does not pass as a name
    // either.
    if (numeric) {
        QHostAddress address;
        return address.setAddress(host.toString()) &&
               address.protocol() == QAbstractSocket::IPv4Protocol && host.count(u'.') == 3;
    }
    return true;
}

} // namespace

QString TcpEndpoint::text() const {
    // A colon can only come from an IPv6 address, since isHost lets none through.
    const QString shownHost = host.contains(u':') ? u'[' + host + u']' : host;
    return shownHost + u':' + QString::number(port);
}

bool isTcpTarget(QStringView target) {
    return target.startsWith(kScheme, Qt::CaseInsensitive);
}

std::optional<TcpEndpoint> parseTcpTarget(QStringView target) {
    if (!isTcpTarget(target)) {
        return std::nullopt;
    }
    const QStringView rest = target.sliced(kScheme.size());
    QStringView host;
    QStringView port;
    if (rest.startsWith(u'[')) {
        const qsizetype close = rest.indexOf(u']');
        // Two characters or more must follow the bracket, which also keeps the index in range. In
        // "[::1]:9094" the bracket closes at 4, and the port starts at 6.
        if (close < 0 || rest.sliced(close + 1).size() < 2 || rest[close + 1] != u':') {
            return std::nullopt;
        }
        host = rest.sliced(1, close - 1);
        port = rest.sliced(close + 2);
        QHostAddress address;
        if (host.isEmpty() || !address.setAddress(host.toString()) ||
            address.protocol() != QAbstractSocket::IPv6Protocol) {
            return std::nullopt;
        }
    } else {
        // An IPv6 address without brackets, as in "::1:80", leaves "::1" as the host, which isHost
        // refuses.
        const qsizetype colon = rest.lastIndexOf(u':');
        if (colon < 0) {
            return std::nullopt;
        }
        host = rest.first(colon);
        port = rest.sliced(colon + 1);
        if (!isHost(host)) {
            return std::nullopt;
        }
    }
    // Five digits cannot overflow toInt; 99999 passes here and fails the range below.
    if (port.isEmpty() || port.size() > 5 ||
        !std::all_of(port.begin(), port.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return std::nullopt;
    }
    const int number = port.toInt();
    if (number < 1 || number > 65535) {
        return std::nullopt;
    }
    return TcpEndpoint{host.toString(), static_cast<quint16>(number)};
}

} // namespace linklayer
