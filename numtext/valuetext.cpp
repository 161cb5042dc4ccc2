/*
 * Converts between 16-bit words, a qint64 "reading" and text, under a value format. readingOf()
 * makes the reading from one or two words; showReading(), readingNumber() and readingDigits() turn
 * it into display text, a number or raw digits; encodeReading() goes back from typed text to a
 * reading. Signed formats keep a negative reading, the others a non-negative bit pattern, and a
 * float travels as its 32 bits. The functions keep no state. An Encoded that holds a value carries
 * NotANumber as a mere filler, so look at the value before the refusal.
 */
#include "numtext/valuetext.h"

#include "numtext/numtext.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace numtext {
namespace {

// Only the low 32 bits count: 0x3F800000 gives 1.0.
float asFloat(qint64 reading) {
    return std::bit_cast<float>(static_cast<quint32>(reading));
}

// Pads with zeros but never cuts: 0x1A at width 4 in base 16 gives "001A", while a value too wide
// would come out longer. Callers therefore narrow the value to the format's size first.
QString fixedDigits(quint64 value, int width, int base) {
    return QStringLiteral("%1").arg(value, width, base, QChar(u'0')).toUpper();
}

// The shortest text that reads back to the same float; every NaN is "nan".
QString floatText(float f) {
    if (std::isnan(f)) {
        return QStringLiteral("nan");
    }
    char buffer[32];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof buffer, f);
    // to_chars() writes no terminating zero, so the length comes from the end pointer.
    return QString::fromLatin1(buffer, r.ptr - buffer);
}

// 0x1299 passes; 0x129A does not, its lowest nibble being 10.
bool isBcd(quint16 word) {
    for (int shift = 0; shift < 16; shift += 4) {
        if (((word >> shift) & 0xF) > 9) {
            return false;
        }
    }
    return true;
}

// Needs a word that passed isBcd(): a nibble above 9 would carry into the next decimal place.
// 0x1234 gives 1234.
int bcdValue(quint16 word) {
    return ((word >> 12) & 0xF) * 1000 + ((word >> 8) & 0xF) * 100 + ((word >> 4) & 0xF) * 10 +
           (word & 0xF);
}

Encoded refuse(EncodeRefusal why) {
    return {std::nullopt, why};
}

// An integer format's typed number, by the panel's number rules, within lowest..highest.
Encoded wholeNumber(QStringView text, double lowest, double highest, bool pattern) {
    const std::optional<double> n = parseNumber(text);
    if (!n) {
        return refuse(EncodeRefusal::NotANumber);
    }
    // Tested before the range, so 70000.5 is refused as not whole, and 70000 in a signed 16-bit
    // format as out of range.
    if (*n != std::floor(*n)) {
        return refuse(EncodeRefusal::NotWhole);
    }
    // Must come before the cast below: converting a double that qint64 cannot hold is undefined.
    if (*n < lowest || *n > highest) {
        return refuse(EncodeRefusal::OutOfRange);
    }
    // A signed 16-bit format keeps its signed reading; the unsigned formats their pattern.
    const auto whole = static_cast<qint64>(*n);
    return {pattern && whole < 0 ? whole & 0xFFFF : whole, EncodeRefusal::NotANumber};
}

// Digits of one base only, 1 to `most` of them.
std::optional<quint64> digitsOf(QStringView text, int base, int most) {
    // The limit on length also keeps the sum from overflowing: the callers ask for at most 8 hex
    // or 16 binary digits.
    if (text.isEmpty() || text.size() > most) {
        return std::nullopt;
    }
    quint64 value = 0;
    for (QChar c : text) {
        const bool digit = base == 16 ? isHexDigit(c) : c >= u'0' && c < QChar(u'0' + base);
        if (!digit) {
            return std::nullopt;
        }
        const char16_t u = c.toUpper().unicode();
        const int d = u <= u'9' ? u - u'0' : u - u'A' + 10;
        // "1A" in base 16: 1, then 1 * 16 + 10 = 26.
        value = value * static_cast<quint64>(base) + static_cast<quint64>(d);
    }
    return value;
}

// The digits of a hex or binary format: at most `most` of them after any leading zeros (which
// name the same value); more is beyond the format, anything but digits is no number of it.
Encoded digitsReading(QStringView text, int base, int most) {
    qsizetype start = 0;
    // Zeros go only while the text is too long: with `most` 4, "00012" becomes "0012", and "00000"
    // keeps four zeros. The length test also keeps the index inside the text.
    while (text.size() - start > most && text[start] == u'0') {
        ++start;
    }
    const QStringView digits = text.mid(start);
    // Looked at before the length, so that "1234G" is no number rather than one out of range;
    // "12345" with `most` 4 is out of range. An empty text passes both tests and is refused by
    // digitsOf().
    for (QChar c : digits) {
        if (!(base == 16 ? isHexDigit(c) : c == u'0' || c == u'1')) {
            return refuse(EncodeRefusal::NotANumber);
        }
    }
    if (digits.size() > most) {
        return refuse(EncodeRefusal::OutOfRange);
    }
    const std::optional<quint64> v = digitsOf(digits, base, most);
    return v ? Encoded{static_cast<qint64>(*v), EncodeRefusal::NotANumber}
             : refuse(EncodeRefusal::NotANumber);
}

Encoded floatReading(QStringView text) {
    std::string s = text.toString().toLower().toStdString();
    // from_chars() takes no leading plus, so one is dropped here. Without the test for a minus
    // after it, "+-5" would be read as -5.
    if (!s.empty() && s.front() == '+') {
        s.erase(0, 1);
        if (!s.empty() && s.front() == '-') {
            return refuse(EncodeRefusal::NotANumber);
        }
    }
    float f = 0;
    if (s == "nan") {
        f = std::numeric_limits<float>::quiet_NaN();
    } else if (s == "inf" || s == "-inf") {
        f = s == "inf" ? std::numeric_limits<float>::infinity()
                       : -std::numeric_limits<float>::infinity();
    } else {
        // Read as a double and narrowed afterwards, so that a number beyond a float's range can be
        // told from text that is no number.
        double d = 0;
        const char* end = s.data() + s.size();
        const std::from_chars_result r = std::from_chars(s.data(), end, d);
        if (s.empty() || r.ptr != end || !std::isfinite(d)) {
            // "infinity" and spelled NaNs are not the forms shown, so not taken either.
            return refuse(r.ec == std::errc::result_out_of_range ? EncodeRefusal::OutOfRange
                                                                 : EncodeRefusal::NotANumber);
        }
        // On this error from_chars() leaves d at 0, which passes the tests above: without this
        // check "1e999" would be taken as zero.
        if (r.ec == std::errc::result_out_of_range) {
            return refuse(EncodeRefusal::OutOfRange);
        }
        f = static_cast<float>(d);
        // Past the largest float, or so small that it would be zero: another value.
        if (std::isinf(f) || (f == 0 && d != 0)) {
            return refuse(EncodeRefusal::OutOfRange);
        }
    }
    // Goes through quint32 so that the reading is not negative, as in readingOf(): -1.0 is
    // 0xBF800000, the reading 3212836864.
    return {static_cast<qint64>(std::bit_cast<quint32>(f)), EncodeRefusal::NotANumber};
}

} // namespace

// 0 stands for a single bit, less than a word; readingDigits() chooses its layout by this count.
int formatWords(ValueFormat format) {
    switch (format) {
    case ValueFormat::Signed32:
    case ValueFormat::Unsigned32:
    case ValueFormat::Hex32:
    case ValueFormat::Float32:
        return 2;
    case ValueFormat::Bit:
        return 0;
    case ValueFormat::Signed16:
    case ValueFormat::Unsigned16:
    case ValueFormat::Hex16:
    case ValueFormat::Binary16:
    case ValueFormat::Bcd16:
        break;
    }
    return 1;
}

qint64 readingOf(ValueFormat format, quint16 low, quint16 high) {
    // The low word comes first: low 1 and high 2 make 0x00020001, or 131073. The cast before the
    // shift keeps a high word from 0x8000 on out of a signed int's sign bit.
    const quint32 pair = (quint32(high) << 16) | low;
    switch (format) {
    case ValueFormat::Signed16:
        // The narrowing restores the sign: 0xFFFF reads as -1 here and as 65535 in the unsigned
        // format. One-word formats ignore `high`.
        return static_cast<qint16>(low);
    case ValueFormat::Signed32:
        return static_cast<qint32>(pair);
    case ValueFormat::Unsigned32:
    case ValueFormat::Hex32:
    case ValueFormat::Float32:
        return pair;
    case ValueFormat::Bit:
        return low & 1;
    case ValueFormat::Unsigned16:
    case ValueFormat::Hex16:
    case ValueFormat::Binary16:
    case ValueFormat::Bcd16:
        break;
    }
    return low;
}

Shown showReading(ValueFormat format, qint64 reading) {
    const auto word = static_cast<quint16>(reading & 0xFFFF);
    switch (format) {
    case ValueFormat::Hex16:
        return {ShownKind::Value, fixedDigits(word, 4, 16)};
    case ValueFormat::Binary16:
        return {ShownKind::Value, fixedDigits(word, 16, 2)};
    case ValueFormat::Bcd16:
        if (!isBcd(word)) {
            // The text is left empty: the caller has to go by the kind.
            return {ShownKind::NotBcd, {}};
        }
        return {ShownKind::Value, fixedDigits(word, 4, 16)}; // BCD's digits are its hex digits
    case ValueFormat::Hex32:
        return {ShownKind::Value, fixedDigits(static_cast<quint32>(reading), 8, 16)};
    case ValueFormat::Float32:
        return {ShownKind::Value, floatText(asFloat(reading))};
    case ValueFormat::Signed16:
    case ValueFormat::Unsigned16:
    case ValueFormat::Signed32:
    case ValueFormat::Unsigned32:
    case ValueFormat::Bit:
        break;
    }
    return {ShownKind::Value, QString::number(reading)};
}

// Gives nullopt only for a word that is not BCD. A float's NaN or infinity is passed on as it is,
// so callers that compare or scale must expect them.
std::optional<double> readingNumber(ValueFormat format, qint64 reading) {
    switch (format) {
    case ValueFormat::Bcd16: {
        const auto word = static_cast<quint16>(reading & 0xFFFF);
        if (!isBcd(word)) {
            return std::nullopt;
        }
        return bcdValue(word);
    }
    case ValueFormat::Float32:
        return asFloat(reading);
    case ValueFormat::Signed16:
    case ValueFormat::Unsigned16:
    case ValueFormat::Hex16:
    case ValueFormat::Binary16:
    case ValueFormat::Signed32:
    case ValueFormat::Unsigned32:
    case ValueFormat::Hex32:
    case ValueFormat::Bit:
        break;
    }
    return static_cast<double>(reading);
}

Encoded encodeReading(ValueFormat format, QStringView typed) {
    const QString ascii = asciiForms(typed);
    // A view into `ascii`, which must therefore live until the parsing is done.
    const QStringView text = QStringView(ascii).trimmed();
    switch (format) {
    case ValueFormat::Signed16:
        return wholeNumber(text, -32768, 32767, false);
    case ValueFormat::Unsigned16:
        return wholeNumber(text, 0, 65535, true);
    case ValueFormat::Signed32:
        return wholeNumber(text, -2147483648.0, 2147483647.0, false);
    case ValueFormat::Unsigned32:
        return wholeNumber(text, 0, 4294967295.0, true);
    case ValueFormat::Hex16:
        return digitsReading(text, 16, 4);
    case ValueFormat::Hex32:
        return digitsReading(text, 16, 8);
    case ValueFormat::Binary16:
        return digitsReading(text, 2, 16);
    case ValueFormat::Bcd16: {
        // The digits are the word's nibbles: "1234" is 0x1234.
        const std::optional<quint64> v = digitsOf(text, 10, 4);
        // Leading zeros are not dropped here as they are for hex: "01234" has five digits and is
        // refused, and so is an empty text.
        if (!v) {
            return refuse(EncodeRefusal::NotBcd);
        }
        // The first pass in base 10 only checks; the value comes from base 16. The second cannot
        // fail, as decimal digits are hex digits too and the length is the same.
        return {static_cast<qint64>(*digitsOf(text, 16, 4)), EncodeRefusal::NotANumber};
    }
    case ValueFormat::Float32:
        return floatReading(text);
    case ValueFormat::Bit:
        if (text == u"0" || text == u"1") {
            return {text == u"1" ? 1 : 0, EncodeRefusal::NotANumber};
        }
        return refuse(EncodeRefusal::NotANumber);
    }
    return refuse(EncodeRefusal::NotANumber);
}

// The raw pattern whatever the format's own notation: -1 gives "FFFF" as Signed16 and "FFFFFFFF"
// as Signed32, the casts cutting off the extended sign.
QString readingDigits(ValueFormat format, qint64 reading) {
    switch (formatWords(format)) {
    case 0:
        return reading ? QStringLiteral("1") : QStringLiteral("0");
    case 2:
        return fixedDigits(static_cast<quint32>(reading), 8, 16);
    default:
        return fixedDigits(static_cast<quint16>(reading & 0xFFFF), 4, 16);
    }
}

} // namespace numtext
