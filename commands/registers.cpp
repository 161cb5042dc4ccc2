#include "commands/commands.h"

#include "numtext/numtext.h"

#include <cmath>

namespace commands {
namespace {

struct Addresses {
    int first = 0;
    int last = 0;
};

// Refuses what the address field cannot carry as typed: it would name another register (cut to
// five characters, or a 32-bit pair wrapping to DT0) or one that does not exist.
std::optional<Addresses> formAddresses(QStringView text, bool sixteenBit) {
    if (text.isEmpty()) {
        return std::nullopt; // an empty box names no register at all
    }
    const double a = numtext::readNumber(text);
    const double last = sixteenBit ? a : a + 1;
    if (!(a >= 0 && last <= protocol::kLastRegister) || a != std::trunc(a)) {
        return std::nullopt;
    }
    return Addresses{static_cast<int>(a), static_cast<int>(last)};
}

Outcome addressRefused() {
    Outcome o;
    o.refusal = Refusal{kAddressMessage, Field::RegisterAddress};
    return o;
}

QString subject(const Addresses& addresses) {
    return QStringLiteral("DT%1").arg(addresses.first);
}

bool hasControlCharacter(QStringView text) {
    for (QChar c : text) {
        if (c.unicode() < 32) {
            return true;
        }
    }
    return false;
}

bool isHexDigits(QStringView text) {
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool digit =
            (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
        if (!digit) {
            return false;
        }
    }
    return true;
}

// The value's digits H (four or eight, most significant first), or nullopt when it is refused.
std::optional<QString> valueDigits(QStringView text, bool sixteenBit, bool decimal) {
    if (hasControlCharacter(text)) {
        return std::nullopt;
    }
    const double limit = sixteenBit ? 32767 : 2147483647;
    const qsizetype width = sixteenBit ? 4 : 8;
    if (decimal) {
        const double value = numtext::readNumber(text);
        if (value > limit) {
            return std::nullopt;
        }
        // Below the signed 32-bit range there is no hex text to send.
        const std::optional<QString> hex = numtext::hexText(value);
        if (!hex) {
            return std::nullopt;
        }
        return (QStringLiteral("00000000") + *hex).right(width);
    }
    if (!isHexDigits(text)) {
        return std::nullopt;
    }
    if (numtext::readNumber(QStringLiteral("&H") + text.toString()) > limit) {
        return std::nullopt;
    }
    // The operator's own digits go out, in the upper case the protocol requires.
    return (QStringLiteral("00000000") + text.toString().toUpper()).right(width);
}

} // namespace

Outcome readRegister(QStringView address, bool sixteenBit) {
    const std::optional<Addresses> addresses = formAddresses(address, sixteenBit);
    if (!addresses) {
        return addressRefused();
    }
    Outcome o;
    o.request = protocol::Request{protocol::RequestKind::ReadRegister,
                                  protocol::readRegisters(addresses->first, addresses->last),
                                  subject(*addresses)};
    return o;
}

Outcome writeRegister(QStringView address, QStringView value, bool sixteenBit, bool decimal) {
    const std::optional<Addresses> addresses = formAddresses(address, sixteenBit);
    if (!addresses) {
        return addressRefused();
    }
    Outcome o;
    const std::optional<QString> h = valueDigits(value, sixteenBit, decimal);
    if (!h) {
        o.refusal = Refusal{kRangeMessage, std::nullopt};
        return o;
    }
    o.request = protocol::Request{protocol::RequestKind::WriteRegister,
                                  protocol::writeRegisters(addresses->first, addresses->last, *h),
                                  subject(*addresses)};
    return o;
}

} // namespace commands
