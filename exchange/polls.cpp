/*
 * Holds the fixed poll commands and the reply lengths to wait for, which count the whole reply: a
 * 29 is 6 characters of header, 20 of data, 2 of check code and the CR.
 */
#include "exchange/polls.h"

#include "exchange/kinds.h"

namespace exchange {

const std::array<Poll, 5>& Polls() {
    static const std::array<Poll, 5> polls{{
        {QStringLiteral("%01#RDD0000000004"), 29},
        {QStringLiteral("%01#RCP8R0000R0001R0002R0003R0004R0005R0006R0007"), 17},
        {QStringLiteral("%01#RCCX00000000"), 13},
        {QStringLiteral("%01#RCCY00000000"), 13},
        {QStringLiteral("%01#RT"), 25},
    }};
    return polls;
}

std::optional<int> RequestReplyLength(const QString& kind, bool sixteenBit) {
    if (kind == kinds::Read) {
        // A 32-bit value takes four more hex digits.
        return sixteenBit ? 13 : 17;
    }
    if (kind == kinds::Query) {
        return 10;
    }
    if (kind == kinds::Write || kind == kinds::Set || kind == kinds::Reset || kind == kinds::Mode) {
        return 9;
    }
    return std::nullopt;
}

QString CommandCode(const QString& commandText) {
    return commandText.mid(4, 2);
}

} // namespace exchange
