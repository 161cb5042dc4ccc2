#include "exchange/replycheck.h"

#include "link/frame.h"

namespace exchange {

std::optional<QString> AcceptReply(QStringView received, QStringView commandCode,
                                   int expectedLength) {
    // The shortest reply is "%01!" + code + check code + CR, or "%01$" + command code + the same.
    if (expectedLength < 9 || received.size() < expectedLength) {
        return std::nullopt;
    }
    const QStringView reply = received.first(expectedLength);
    if (!reply.startsWith(u"%01")) {
        return std::nullopt;
    }
    const bool normal = reply[3] == u'$' && reply.sliced(4, 2) == commandCode;
    const bool error = reply[3] == u'!';
    if (!normal && !error) {
        return std::nullopt;
    }
    if (reply.back() != u'\r') {
        return std::nullopt;
    }
    const QStringView body = reply.first(expectedLength - 3);
    const QStringView code = reply.sliced(expectedLength - 3, 2);
    // "**" stands for "not checked" in this protocol, in either direction.
    if (code != u"**" && comm::FCS(body) != code) {
        return std::nullopt;
    }
    return reply.toString();
}

} // namespace exchange
