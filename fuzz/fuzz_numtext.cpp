// The numeric text rules on arbitrary text and on every double bit pattern: no crash or undefined
// behaviour, and the invariants that tie the readers and the writers together.

#include "fuzztext.h"
#include "numtext/numtext.h"

#include <QRegularExpression>

#include <cmath>
#include <cstring>
#include <optional>

namespace {

using numtext::decimalText;
using numtext::hexText;
using numtext::parseNumber;
using numtext::readNumber;
using numtext::roundHalfEven;
using numtext::signedHexValue;

QString withoutBlanks(QStringView text) {
    QString out;
    for (QChar c : text) {
        if (c != u' ' && c != u'\t' && c != u'\n') {
            out.append(c);
        }
    }
    return out;
}

int hexDigitValue(QChar c) {
    const char16_t u = c.unicode();
    if (u <= u'9') {
        return u - u'0';
    }
    return (u | 0x20) - u'a' + 10;
}

qsizetype leadingHexRun(QStringView s) {
    qsizetype n = 0;
    while (n < s.size() && fuzz::IsHexDigit(s[n])) {
        ++n;
    }
    return n;
}

// The value the hex rule gives a run of digits, worked out on its own: 1-4 digits signed 16-bit,
// 5-8 signed 32-bit, a longer run its low 32 bits.
qint32 expectedHexValue(QStringView digits) {
    if (digits.size() > 8) {
        digits = digits.last(8);
    }
    quint32 u = 0;
    for (QChar c : digits) {
        u = u * 16 + static_cast<quint32>(hexDigitValue(c));
    }
    if (digits.size() <= 4) {
        return static_cast<qint16>(static_cast<quint16>(u));
    }
    return static_cast<qint32>(u);
}

void checkRound(double d) {
    const double r = roundHalfEven(d);
    const QString shown = QString::number(d, 'g', 17);
    if (std::isnan(d)) {
        FUZZ_CHECK(std::isnan(r), shown);
        return;
    }
    if (std::isinf(d)) {
        FUZZ_CHECK(r == d, shown);
        return;
    }
    FUZZ_CHECK(r == std::trunc(r), shown);
    const double distance = std::fabs(r - d);
    FUZZ_CHECK(distance <= 0.5, shown);
    if (distance == 0.5) {
        FUZZ_CHECK(std::fmod(r, 2.0) == 0, shown);
    }
}

void checkHexText(double d) {
    const std::optional<QString> hex = hexText(d);
    const double r = roundHalfEven(d);
    const bool inRange = r >= -2147483648.0 && r <= 2147483647.0;
    const QString shown = QString::number(d, 'g', 17);
    FUZZ_CHECK(hex.has_value() == inRange, shown);
    if (!hex) {
        return;
    }
    const QString& h = *hex;
    FUZZ_CHECK(!h.isEmpty() && h.size() <= 8, h);
    for (QChar c : h) {
        FUZZ_CHECK((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'), h);
    }
    FUZZ_CHECK(h.size() == 1 || h[0] != u'0', h);
    const auto value = static_cast<qint32>(static_cast<qint64>(r));
    bool ok = false;
    FUZZ_CHECK(static_cast<qint32>(h.toUInt(&ok, 16)) == value && ok, h);
    if (value < 0) {
        FUZZ_CHECK(h.size() == 8, h);
    }
    // Written out to eight digits the text reads back as the value; as it stands, a text of five
    // to eight digits does too, and a shorter one gives the value's low 16 bits as signed.
    FUZZ_CHECK(signedHexValue((QStringLiteral("00000000") + h).right(8)) == value, h);
    if (h.size() >= 5) {
        FUZZ_CHECK(signedHexValue(h) == value, h);
    } else {
        FUZZ_CHECK(signedHexValue(h) == static_cast<qint16>(static_cast<quint16>(value)), h);
    }
}

void checkDecimalText(double d) {
    const QString t = decimalText(d);
    FUZZ_CHECK(!t.isEmpty(), QString::number(d, 'g', 17));
    FUZZ_CHECK(!t.contains(u' ') && !t.startsWith(u'+'), t);
    if (!std::isfinite(d)) {
        return;
    }
    FUZZ_CHECK(t.startsWith(u'-') == (d < 0), t);
    if (d == std::trunc(d) && std::fabs(d) < 1e15) {
        bool ok = false;
        FUZZ_CHECK(!t.contains(u'.') && !t.contains(u'E') && !t.contains(u'e'), t);
        FUZZ_CHECK(static_cast<double>(t.toLongLong(&ok)) == d && ok, t);
    }
    // The shortest text still names the same double, for this program's reader and for Qt's.
    bool ok = false;
    FUZZ_CHECK(t.toDouble(&ok) == d && ok, t);
    FUZZ_CHECK(readNumber(t) == d, t);
}

void checkSignedHexValue(QStringView text) {
    const qint32 v = signedHexValue(text);
    const QString s = withoutBlanks(text);
    const QStringView digits = QStringView(s).first(leadingHexRun(s));
    FUZZ_CHECK(v == expectedHexValue(digits), text);
    FUZZ_CHECK(signedHexValue(s) == v, text);
}

void checkReadNumber(QStringView text) {
    const double v = readNumber(text);
    FUZZ_CHECK(!std::isnan(v), text);
    const QString s = withoutBlanks(text);
    FUZZ_CHECK(readNumber(s) == v, text);
    // A character that can continue no number changes nothing when it follows the text.
    FUZZ_CHECK(readNumber(text.toString() + u'Z') == v, text);
    if (s.startsWith(u"&H")) {
        const QStringView rest = QStringView(s).sliced(2);
        const qsizetype run = leadingHexRun(rest);
        FUZZ_CHECK(v == std::trunc(v), text);
        if (run <= 8) {
            FUZZ_CHECK(v == signedHexValue(rest), text);
        } else {
            // More than eight digits: leading zeros keep the value of the last eight digits; more
            // significant digits give a value beyond the signed 32-bit range that every range
            // test refuses.
            qsizetype zeros = 0;
            while (zeros < run && rest[zeros] == u'0') {
                ++zeros;
            }
            if (run - zeros <= 8) {
                FUZZ_CHECK(v == signedHexValue(rest), text);
            } else {
                FUZZ_CHECK(v > 2147483647.0, text);
            }
        }
        return;
    }
    if (v < 0) {
        FUZZ_CHECK(s.startsWith(u'-'), text);
    }
    if (v > 0) {
        FUZZ_CHECK(!s.startsWith(u'-'), text);
    }
}

// The strict reading: a text that is wholly one number reads as readNumber reads it (once its
// full-width forms are ASCII); one with anything else in it, or with no number, is no number.
void checkParseNumber(QStringView text) {
    const std::optional<double> parsed = parseNumber(text);
    const QString ascii = text.toString().normalized(QString::NormalizationForm_KC);
    if (parsed) {
        FUZZ_CHECK(!std::isnan(*parsed), text);
        FUZZ_CHECK(*parsed == readNumber(ascii), text);
    }
    const QString s = withoutBlanks(ascii);
    static const QRegularExpression number(
        QStringLiteral("^([+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)([EeDd][+-]?[0-9]+)?|&H[0-9A-Fa-f]+)$"));
    FUZZ_CHECK(parsed.has_value() == number.match(s).hasMatch(), text);
}

void checkText(const QString& text) {
    checkParseNumber(text);
    checkReadNumber(text);
    checkSignedHexValue(text);
    checkReadNumber(QStringLiteral("&H") + text);
    const double v = readNumber(text);
    checkRound(v);
    checkHexText(v);
    checkDecimalText(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    checkText(fuzz::Utf8(data, size));
    checkText(fuzz::Utf16(data, size));
    // The same bytes as a double bit pattern (NaNs, infinities, subnormals) and as a whole number.
    if (size >= sizeof(double)) {
        double d = 0;
        std::memcpy(&d, data, sizeof d);
        checkRound(d);
        checkHexText(d);
        checkDecimalText(d);
        qint32 i = 0;
        std::memcpy(&i, data, sizeof i);
        checkHexText(i);
        checkDecimalText(i);
        checkHexText(i + 0.5);
    }
    return 0;
}
