#include "commands/commands.h"

#include "numtext/numtext.h"

#include <cmath>
#include <variant>

namespace commands {
namespace {

struct Addresses {
    int first = 0;
    int last = 0;
};

// Refuses what is not wholly one number, and what the address field cannot carry as typed: it
// would name another register (cut to five characters, or a 32-bit pair wrapping to DT0) or one
// that does not exist.
std::optional<Addresses> formAddresses(QStringView text, bool sixteenBit) {
    const std::optional<double> a = numtext::parseNumber(text);
    if (!a) {
        return std::nullopt; // no register at all, or a number followed by something else
    }
    const double last = sixteenBit ? *a : *a + 1;
    if (!(*a >= 0 && last <= protocol::kLastRegister) || *a != std::trunc(*a)) {
        return std::nullopt;
    }
    return Addresses{static_cast<int>(*a), static_cast<int>(last)};
}

Outcome addressRefused() {
    Outcome o;
    o.refusal = Refusal{RefusalKind::NoAddress, Field::RegisterAddress};
    return o;
}

QString subject(const Addresses& addresses) {
    return QStringLiteral("DT%1").arg(addresses.first);
}

// The value's digits H (four or eight, most significant first), or the refusal.
std::variant<QString, Refusal> valueDigits(QStringView typed, bool sixteenBit, bool decimal) {
    const Refusal invalid{RefusalKind::InvalidValue, Field::RegisterValue};
    const Refusal outOfRange{RefusalKind::OutOfRange, std::nullopt};
    const double high = sixteenBit ? 32767 : 2147483647;
    const double low = sixteenBit ? -32768 : -2147483648.0;
    const qsizetype width = sixteenBit ? 4 : 8;
    if (decimal) {
        const std::optional<double> value = numtext::parseNumber(typed);
        if (!value) {
            return invalid;
        }
        // Tested before rounding, at both ends: a value outside the width would be sent as
        // another one (its low bits).
        if (!(*value >= low && *value <= high)) {
            return outOfRange;
        }
        return (QStringLiteral("00000000") + numtext::hexText(*value).value_or(QString()))
            .right(width);
    }
    // The operator's own digits go out; full-width forms are read as what they are.
    const QString text = numtext::asciiForms(typed);
    if (!numtext::isHexText(text)) {
        return invalid;
    }
    if (numtext::readNumber(QStringLiteral("&H") + text) > high) {
        return outOfRange;
    }
    // In the upper case the protocol requires.
    return (QStringLiteral("00000000") + text.toUpper()).right(width);
}

} // namespace

Outcome readRegister(QStringView address, bool sixteenBit, int station) {
    const std::optional<Addresses> addresses = formAddresses(address, sixteenBit);
    if (!addresses) {
        return addressRefused();
    }
    Outcome o;
    o.request = exchange::Request{
        exchange::RequestKind::ReadRegister,
        protocol::readRegisters(addresses->first, addresses->last, station), subject(*addresses)};
    return o;
}

Outcome writeRegister(QStringView address, QStringView value, bool sixteenBit, bool decimal,
                      int station) {
    const std::optional<Addresses> addresses = formAddresses(address, sixteenBit);
    if (!addresses) {
        return addressRefused();
    }
    Outcome o;
    const auto h = valueDigits(value, sixteenBit, decimal);
    if (const auto* refusal = std::get_if<Refusal>(&h)) {
        o.refusal = *refusal;
        return o;
    }
    o.request = exchange::Request{
        exchange::RequestKind::WriteRegister,
        protocol::writeRegisters(addresses->first, addresses->last, std::get<QString>(h), station),
        subject(*addresses)};
    return o;
}

} // namespace commands
