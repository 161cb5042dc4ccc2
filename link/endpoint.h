#pragma once
// A port target is the port as given: a device path, or a TCP endpoint "tcp://HOST:PORT", HOST
// an IPv4 address, an IPv6 address in brackets or a host name, PORT 1..65535.

#include <QString>
#include <QStringView>
#include <optional>

namespace linklayer {

struct TcpEndpoint {
    QString host; // as given, brackets of an IPv6 address taken off
    quint16 port = 0;
    // "HOST:PORT" as the operator wrote it ("[::1]:9094" for an IPv6 address).
    QString text() const;
    friend bool operator==(const TcpEndpoint&, const TcpEndpoint&) = default;
};

// Whether the target asks for TCP at all: it starts with "tcp://" (any case).
bool isTcpTarget(QStringView target);

// The endpoint of a "tcp://" target; nothing for a target that is not one, or not a valid one (no
// port, port 0 or above 65535, an empty or malformed host, anything after the port).
std::optional<TcpEndpoint> parseTcpTarget(QStringView target);

} // namespace linklayer
