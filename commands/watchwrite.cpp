#include "commands/watchwrite.h"

#include "numtext/numtext.h"

#include <cmath>

namespace commands {
namespace {

Outcome refused(RefusalKind kind) {
    Outcome o;
    o.refusal = Refusal{kind, Field::RegisterValue};
    return o;
}

// The digits of a whole number within [low, high], `width` hex digits (two's complement).
std::optional<QString> wholeNumberDigits(QStringView typed, double low, double high, int width,
                                         RefusalKind& why) {
    const std::optional<double> value = numtext::parseNumber(typed);
    if (!value || *value != std::trunc(*value)) {
        why = RefusalKind::InvalidValue; // no number, or a fraction that would be rounded
        return std::nullopt;
    }
    if (!(*value >= low && *value <= high)) {
        why = RefusalKind::OutOfRange;
        return std::nullopt;
    }
    const auto bits = static_cast<quint32>(static_cast<qint64>(*value) & 0xFFFFFFFF);
    return QStringLiteral("%1").arg(bits, 8, 16, QLatin1Char('0')).toUpper().right(width);
}

} // namespace

Outcome writeWatched(const WatchEntry& entry, QStringView typed, int station) {
    RefusalKind why = RefusalKind::InvalidValue;
    std::optional<QString> digits;
    switch (entry.format) {
    case WatchFormat::Signed16:
        digits = wholeNumberDigits(typed, -32768, 32767, 4, why);
        break;
    case WatchFormat::Unsigned16:
        digits = wholeNumberDigits(typed, 0, 65535, 4, why);
        break;
    case WatchFormat::Signed32:
        digits = wholeNumberDigits(typed, -2147483648.0, 2147483647, 8, why);
        break;
    case WatchFormat::Hex16: {
        QString text = numtext::asciiForms(typed).trimmed();
        while (text.size() > 4 && text.startsWith(u'0')) {
            text.remove(0, 1); // leading zeros name the same value
        }
        if (!numtext::isHexText(text)) {
            why = RefusalKind::InvalidValue;
        } else if (text.size() > 4) {
            why = RefusalKind::OutOfRange;
        } else {
            digits = (QStringLiteral("0000") + text.toUpper()).right(4);
        }
        break;
    }
    }
    if (!digits) {
        return refused(why);
    }
    Outcome o;
    o.request = exchange::Request{
        exchange::RequestKind::WriteRegister,
        protocol::writeRegisters(entry.address, entry.lastAddress(), *digits, station),
        entry.name()};
    return o;
}

} // namespace commands
