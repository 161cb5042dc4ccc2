#pragma once
// A value read from the PLC as the operator sees it, in each format a watched entry can take, and
// the operator's typed value turned back into the reading a write carries. Pure.
//
// A reading is what the frames give, as one integer:
//   Signed16                 the word as signed, -32768..32767
//   Unsigned16, Hex16,
//   Binary16, Bcd16          the word, 0..65535
//   Signed32                 the pair (low word first on the PLC) as signed
//   Unsigned32, Hex32,
//   Float32                  the pair, 0..4294967295 (Float32: its IEEE 754 single bit pattern)
//   Bit                      a contact, 0 or 1
//
// Shown as: decimal; four or eight upper-case hex digits; sixteen binary digits, bit 15 first;
// four BCD digits; a float's shortest text that reads back to the same float ("3.5", "-0.5",
// "1e+10", "nan", "inf", "-inf", "-0"); "0" or "1".

#include <QString>
#include <QStringView>
#include <optional>

namespace numtext {

enum class ValueFormat {
    Signed16,
    Unsigned16,
    Hex16,
    Signed32,
    Binary16,
    Bcd16,
    Unsigned32,
    Hex32,
    Float32,
    Bit,
};

// The words (1 or 2) a format reads; a contact's Bit reads none of its own.
int formatWords(ValueFormat format);

// The reading of a format from its words (low first); a Bit takes the low word's bit 0.
qint64 readingOf(ValueFormat format, quint16 low, quint16 high = 0);

enum class ShownKind {
    Value,  // text holds the value
    NotBcd, // a Bcd16 word with a digit above 9: it has no value
};

struct Shown {
    ShownKind kind = ShownKind::Value;
    QString text; // empty unless kind is Value
    friend bool operator==(const Shown&, const Shown&) = default;
};

Shown showReading(ValueFormat format, qint64 reading);

// The reading as a number to plot: the integer, the BCD digits' value, the float's value (nan and
// the infinities as they are); nullopt for a word that is not BCD.
std::optional<double> readingNumber(ValueFormat format, qint64 reading);

enum class EncodeRefusal {
    NotANumber, // nothing, or not a number of the format ("1x", "&H1" where decimal is asked)
    NotWhole,   // "1.5" for an integer format
    OutOfRange, // beyond the format's range ("65536" for Unsigned16, "1e39" for Float32)
    NotBcd,     // Bcd16: anything but 1 to 4 decimal digits
};

struct Encoded {
    std::optional<qint64> reading;
    EncodeRefusal refusal = EncodeRefusal::NotANumber; // when reading is empty
};

// The typed text as a reading of the format (blanks around it and full-width forms allowed). A
// text that does not fit is refused, never rounded into another value; a Float32 decimal takes the
// float nearest to it, as the PLC's own float does.
Encoded encodeReading(ValueFormat format, QStringView typed);

// The hex digits a write sends for a reading, most significant first: four for a 16-bit format,
// eight for a pair, one ("0"/"1") for a Bit.
QString readingDigits(ValueFormat format, qint64 reading);

} // namespace numtext
