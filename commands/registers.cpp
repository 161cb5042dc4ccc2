#include "commands/commands.h"

#include "exchange/kinds.h"
#include "numtext/numtext.h"

#include <cmath>

namespace commands {
namespace {

// The highest register address the five-character address field can carry.
constexpr double LastRegister = 99999;

struct Addresses {
    QString first;
    QString last;
};

// Positions count from 1; a position beyond the end reads as empty.
QStringView charAt(QStringView text, qsizetype position) {
    return position >= 1 && position <= text.size() ? text.sliced(position - 1, 1) : QStringView();
}

QString fiveDigits(double value) {
    return (QStringLiteral("00000") + numtext::DecimalText(value)).right(5);
}

// Refuses what the address field cannot carry as typed: it would name another register (cut to
// five characters, or a 32-bit pair wrapping to DT0) or one that does not exist.
std::optional<Addresses> formAddresses(QStringView text1, bool sixteenBit) {
    if (text1.isEmpty()) {
        return std::nullopt; // an empty box names no register at all
    }
    const double a = numtext::ReadNumber(text1);
    const double last = sixteenBit ? a : a + 1;
    if (!(a >= 0 && last <= LastRegister) || a != std::trunc(a)) {
        return std::nullopt;
    }
    return Addresses{fiveDigits(a), fiveDigits(last)};
}

Built addressRefused() {
    Built b;
    b.refusal = Refusal{AddressMessage, Field::Text1};
    return b;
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

// The value's digits H (four or eight), or nullopt when the value is refused.
std::optional<QString> valueDigits(QStringView text2, bool sixteenBit, bool decimal) {
    if (hasControlCharacter(text2)) {
        return std::nullopt;
    }
    const double limit = sixteenBit ? 32767 : 2147483647;
    const qsizetype width = sixteenBit ? 4 : 8;
    if (decimal) {
        const double value = numtext::ReadNumber(text2);
        if (value > limit) {
            return std::nullopt;
        }
        // Below the signed 32-bit range there is no hex text to send.
        const std::optional<QString> hex = numtext::HexText(value);
        if (!hex) {
            return std::nullopt;
        }
        return (QStringLiteral("00000000") + *hex).right(width);
    }
    if (!isHexDigits(text2)) {
        return std::nullopt;
    }
    if (numtext::ReadNumber(QStringLiteral("&H") + text2.toString()) > limit) {
        return std::nullopt;
    }
    // The operator's own digits go out, in the upper case the protocol requires.
    return (QStringLiteral("00000000") + text2.toString().toUpper()).right(width);
}

// The digit pairs of H in reverse order: least significant byte first.
QString dataField(QStringView h) {
    QString out;
    out.reserve(h.size());
    for (qsizetype i = h.size() - 2; i >= 0; i -= 2) {
        out += h.sliced(i, 2);
    }
    return out;
}

} // namespace

Built ReadRegister(QStringView text1, bool sixteenBit) {
    const std::optional<Addresses> addresses = formAddresses(text1, sixteenBit);
    if (!addresses) {
        return addressRefused();
    }
    Built b;
    b.request = Request{exchange::kinds::Read,
                        QStringLiteral("%01#RDD") + addresses->first + addresses->last};
    return b;
}

Built WriteRegister(QStringView text1, QStringView text2, bool sixteenBit, bool decimal) {
    const std::optional<Addresses> addresses = formAddresses(text1, sixteenBit);
    if (!addresses) {
        return addressRefused();
    }
    Built b;
    b.dtWriteHead = QStringLiteral("%01#WDD") + addresses->first + addresses->last;
    const std::optional<QString> h = valueDigits(text2, sixteenBit, decimal);
    if (!h) {
        b.refusal = Refusal{RangeMessage, std::nullopt};
        return b;
    }
    b.request = Request{exchange::kinds::Write, *b.dtWriteHead + dataField(*h)};
    return b;
}

QString ReadValueText(QStringView reply, bool sixteenBit, bool hex) {
    // The data field starts at the seventh character, least significant byte first.
    QString digits;
    const int pairs = sixteenBit ? 2 : 4;
    for (int pair = pairs - 1; pair >= 0; --pair) {
        digits += charAt(reply, 7 + 2 * pair);
        digits += charAt(reply, 8 + 2 * pair);
    }
    const qint32 value = numtext::SignedHexValue(digits);
    if (!hex) {
        return numtext::DecimalText(value);
    }
    const QString text = numtext::HexText(value).value_or(QString());
    return sixteenBit ? text.right(4) : text;
}

} // namespace commands
