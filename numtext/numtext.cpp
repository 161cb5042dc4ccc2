/*
 * Turns text into numbers and numbers into text, keeping no state between calls. readNumber() and
 * parseNumber() drop blanks, then branch on a leading &H: hexadecimal goes through readHex(), the
 * rest through scanDecimal(), which also tells how far it read. readNumber() accepts any number
 * that starts the text, while parseNumber() uses that end position to refuse leftovers. hexText()
 * and decimalText() do the writing.
 */
#include "numtext/numtext.h"

#include <QLocale>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace numtext {
namespace {

bool isDropped(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n';
}

// Blanks inside a number go too, so "1 2 3" reads as 123. A carriage return stays and ends the
// number.
QString withoutBlanks(QStringView text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (!isDropped(c)) {
            out.append(c);
        }
    }
    return out;
}

int hexDigit(QChar c) {
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9') {
        return u - u'0';
    }
    if (u >= u'A' && u <= u'F') {
        return u - u'A' + 10;
    }
    if (u >= u'a' && u <= u'f') {
        return u - u'a' + 10;
    }
    return -1;
}

// The run of hex digits at the start of an already blank-free text.
QStringView leadingHex(QStringView s) {
    qsizetype n = 0;
    while (n < s.size() && hexDigit(s[n]) >= 0) {
        ++n;
    }
    return s.first(n);
}

// The digit count, not the value, picks the sign rule: FFFF is -1, 0FFFF is 65535 and FFFFFFFF is
// -1. An empty run gives 0. Callers pass at most eight digits, as more would shift the top ones
// out.
qint32 hexRunValue(QStringView digits) {
    quint32 v = 0;
    for (QChar c : digits) {
        v = (v << 4) | static_cast<quint32>(hexDigit(c));
    }
    if (digits.size() <= 4) {
        return static_cast<qint16>(static_cast<quint16>(v));
    }
    return static_cast<qint32>(v);
}

double readHex(QStringView s) {
    const QStringView digits = leadingHex(s);
    if (digits.size() <= 8) {
        return hexRunValue(digits);
    }
    // Leading zeros are set aside only to see whether the value fits in eight digits.
    QStringView significant = digits;
    while (!significant.isEmpty() && significant.front() == u'0') {
        significant = significant.sliced(1);
    }
    if (significant.size() <= 8) {
        // Eight digits go in, zeros included, so the 16-bit rule cannot apply: 00000FFFF gives
        // 65535, not -1.
        return hexRunValue(digits.last(8));
    }
    // Summed in a double because 32 bits no longer hold it: 100000000 gives 4294967296.
    double v = 0;
    for (QChar c : significant) {
        v = v * 16 + hexDigit(c);
    }
    return v;
}

struct Decimal {
    double value = 0;
    qsizetype end = 0;   // characters read
    bool digits = false; // the mantissa had a digit
};

// The decimal number at the start of an already blank-free text: an optional sign, digits with at
// most one point, an optional exponent (E or D, optional sign, digits).
Decimal scanDecimal(QStringView s) {
    // Only ASCII signs, digits, points and the exponent letter get in, so narrowing to char loses
    // nothing.
    std::string clean;
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) {
        clean += static_cast<char>(s[i].unicode());
        ++i;
    }
    bool mantissaDigits = false;
    bool point = false;
    for (; i < s.size(); ++i) {
        if (isDecimalDigit(s[i])) {
            clean += static_cast<char>(s[i].unicode());
            mantissaDigits = true;
        } else if (s[i] == u'.' && !point) {
            clean += '.';
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or point is no number: value and end are both 0.
    if (!mantissaDigits) {
        return {};
    }
    // The exponent is gathered apart and joined only if it has a digit. 1D2 becomes 1e2 and gives
    // 100; 1E+ gives 1, with the end left at the E.
    if (i < s.size() && (s[i] == u'E' || s[i] == u'e' || s[i] == u'D' || s[i] == u'd')) {
        std::string exponent = "e";
        qsizetype j = i + 1;
        if (j < s.size() && (s[j] == u'+' || s[j] == u'-')) {
            exponent += static_cast<char>(s[j].unicode());
            ++j;
        }
        bool expDigits = false;
        for (; j < s.size() && isDecimalDigit(s[j]); ++j) {
            exponent += static_cast<char>(s[j].unicode());
            expDigits = true;
        }
        if (expDigits) {
            clean += exponent;
            i = j;
        }
    }
    return {std::strtod(clean.c_str(), nullptr), i, true};
}

} // namespace

// QChar::isDigit() would also accept digits of other scripts, which scanDecimal() could not narrow
// to char.
bool isDecimalDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isHexDigit(QChar c) {
    return hexDigit(c) >= 0;
}

bool isHexText(QStringView text) {
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isHexDigit);
}

QString asciiForms(QStringView text) {
    return text.toString().normalized(QString::NormalizationForm_KC);
}

double readNumber(QStringView text) {
    const QString s = withoutBlanks(text);
    if (s.startsWith(u"&H")) {
        return readHex(QStringView(s).sliced(2));
    }
    return scanDecimal(s).value;
}

std::optional<double> parseNumber(QStringView text) {
    // Normalising comes first because it turns a full-width space into a plain one, which is then
    // dropped.
    const QString s = withoutBlanks(asciiForms(text));
    if (s.startsWith(u"&H")) {
        const QStringView digits = QStringView(s).sliced(2);
        // A bare &H is refused here, although readNumber() reads it as 0.
        if (!isHexText(digits)) {
            return std::nullopt;
        }
        return readHex(digits);
    }
    const Decimal d = scanDecimal(s);
    if (!d.digits || d.end != s.size()) {
        return std::nullopt;
    }
    return d.value;
}

qint32 signedHexValue(QStringView text) {
    const QString s = withoutBlanks(text);
    const QStringView digits = leadingHex(s);
    return hexRunValue(digits.size() > 8 ? digits.last(8) : digits);
}

double roundHalfEven(double value) {
    // The default floating-point environment rounds to nearest, ties to even.
    return std::nearbyint(value);
}

std::optional<QString> hexText(double value) {
    const double r = roundHalfEven(value);
    // The negated form also refuses NaN, for which both comparisons are false.
    if (!(r >= -2147483648.0 && r <= 2147483647.0)) {
        return std::nullopt;
    }
    const auto v = static_cast<qint32>(r);
    // The cast to unsigned gives negatives their two's complement: -1 becomes FFFFFFFF.
    return QString::number(static_cast<quint32>(v), 16).toUpper();
}

QString decimalText(double value) {
    if (value == 0) {
        return QStringLiteral("0");
    }
    // Whole values take this way to be written without an exponent: 1000000 stays 1000000. The
    // bound keeps the cast to qint64 in range.
    if (std::isfinite(value) && value == std::trunc(value) && std::fabs(value) < 1e15) {
        return QString::number(static_cast<qint64>(value));
    }
    return QString::number(value, 'g', QLocale::FloatingPointShortest).toUpper();
}

} // namespace numtext
