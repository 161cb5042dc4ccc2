// The value texts of every watch format, read and typed: one table of the formats' edge cases
// shown, one of typed values taken or refused, and floats that read back to themselves.

#include "numtext/valuetext.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <limits>

using numtext::EncodeRefusal;
using numtext::ShownKind;
using numtext::ValueFormat;

// Registers the type with Qt's meta-type system, through which QTest table columns store and fetch
// their values. The macro has to stand at global scope, so these lines sit outside the anonymous
// namespace below and spell the type names in full.
Q_DECLARE_METATYPE(numtext::ValueFormat)
Q_DECLARE_METATYPE(numtext::ShownKind)
Q_DECLARE_METATYPE(numtext::EncodeRefusal)

namespace {
// Gives a float's bit pattern in the form a Float32 reading takes. The cast goes to an unsigned
// 32-bit value before widening, so the sign bit does not spread: -0.0f becomes 0x80000000, which
// is 2147483648 and not a negative number.
qint64 floatBits(float f) {
    return std::bit_cast<quint32>(f);
}
} // namespace

class TestValueText : public QObject {
    Q_OBJECT
private slots:
    void shown_data();
    void shown();
    void typed_data();
    void typed();
    void floatsReadBack();
};

// A row holds the two register words, low word first, and what they should show. The 16-bit
// formats and the contact use just the low word, so their high word is 0.
void TestValueText::shown_data() {
    QTest::addColumn<ValueFormat>("format");
    QTest::addColumn<quint16>("low");
    QTest::addColumn<quint16>("high");
    QTest::addColumn<ShownKind>("kind");
    QTest::addColumn<QString>("text");
    using F = ValueFormat;
    // Fills in ShownKind::Value, so a row that expects another kind has to be written out by hand,
    // as the BCD one below is.
    const auto row = [](const char* name, F f, quint16 low, quint16 high, const char* text) {
        QTest::newRow(name) << f << low << high << ShownKind::Value << QString::fromLatin1(text);
    };
    row("signed, the lowest", F::Signed16, 0x8000, 0, "-32768");
    row("signed -1", F::Signed16, 0xFFFF, 0, "-1");
    row("unsigned, the highest", F::Unsigned16, 0xFFFF, 0, "65535");
    row("hex, four digits", F::Hex16, 0x000A, 0, "000A");
    row("binary, bit 15 first", F::Binary16, 0x8001, 0, "1000000000000001");
    row("binary zero", F::Binary16, 0, 0, "0000000000000000");
    row("bcd", F::Bcd16, 0x0042, 0, "0042");
    row("bcd 9999", F::Bcd16, 0x9999, 0, "9999");
    // 0x12A4 has an A among its digits, so the kind is NotBcd and the text stays empty. The
    // quint16 casts matter here: QTest checks a value's type against its column, and a bare
    // literal would be an int.
    QTest::newRow("a word that is not BCD")
        << F::Bcd16 << quint16(0x12A4) << quint16(0) << ShownKind::NotBcd << QString();
    // The words join as 0x0001FFFE, which is 65536 + 65534 = 131070. Swapped words would give
    // 0xFFFE0001, a negative number, so this row pins the word order.
    row("d32, low word first", F::Signed32, 0xFFFE, 0x0001, "131070");
    row("d32, the lowest", F::Signed32, 0x0000, 0x8000, "-2147483648");
    row("u32, the highest", F::Unsigned32, 0xFFFF, 0xFFFF, "4294967295");
    row("u32 zero", F::Unsigned32, 0, 0, "0");
    row("h32, eight digits", F::Hex32, 0x5678, 0x0012, "00125678");
    row("float 3.5", F::Float32, 0x0000, 0x4060, "3.5");
    row("float -0.5", F::Float32, 0x0000, 0xBF00, "-0.5");
    // 0x3DCCCCCD is the float nearest 0.1. The text is the shortest that still picks that float,
    // not its longer exact decimal value.
    row("float 0.1, shortest", F::Float32, 0xCCCD, 0x3DCC, "0.1");
    row("float -0", F::Float32, 0x0000, 0x8000, "-0");
    row("float nan", F::Float32, 0x0000, 0x7FC0, "nan");
    // 0xFF800001 has the sign bit set and a payload of 1. The text drops both, so a nan does not
    // keep its bits when it is shown and typed back.
    row("a negative nan is nan", F::Float32, 0x0001, 0xFF80, "nan");
    row("float inf", F::Float32, 0x0000, 0x7F80, "inf");
    row("float -inf", F::Float32, 0x0000, 0xFF80, "-inf");
    row("the largest float", F::Float32, 0xFFFF, 0x7F7F, "3.4028235e+38");
    // The value is 2 to the power -149, about 1.4e-45; one digit is enough to tell it from its
    // neighbours.
    row("the smallest subnormal", F::Float32, 0x0001, 0x0000, "1e-45");
    row("a contact on", F::Bit, 1, 0, "1");
}

void TestValueText::shown() {
    QFETCH(ValueFormat, format);
    QFETCH(quint16, low);
    QFETCH(quint16, high);
    QFETCH(ShownKind, kind);
    QFETCH(QString, text);
    const numtext::Shown s = numtext::showReading(format, numtext::readingOf(format, low, high));
    QCOMPARE(s.kind, kind);
    QCOMPARE(s.text, text);
    // The plotted number is missing exactly where the text is.
    QCOMPARE(numtext::readingNumber(format, numtext::readingOf(format, low, high)).has_value(),
             kind == ShownKind::Value);
}

void TestValueText::typed_data() {
    QTest::addColumn<ValueFormat>("format");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<qint64>("reading");
    QTest::addColumn<EncodeRefusal>("refusal");
    QTest::addColumn<QString>("digits");
    using F = ValueFormat;
    using R = EncodeRefusal;
    // The refusal column needs some value, so NotANumber fills it; typed() does not look at it
    // when the text is taken.
    const auto take = [](const char* name, F f, const QString& text, qint64 reading,
                         const char* digits) {
        QTest::newRow(name) << f << text << true << reading << R::NotANumber
                            << QString::fromLatin1(digits);
    };
    // The zero reading and the empty digits are fillers: typed() returns before it compares them.
    const auto refuse = [](const char* name, F f, const QString& text, R why) {
        QTest::newRow(name) << f << text << false << qint64(0) << why << QString();
    };
    take("signed, the lowest", F::Signed16, "-32768", -32768, "8000");
    refuse("signed, below", F::Signed16, "-32769", R::OutOfRange);
    refuse("signed, above", F::Signed16, "32768", R::OutOfRange);
    // 1.5 is a readable number and gets NotWhole, while 1x below cannot be read at all and gets
    // NotANumber. A change to the parser must keep the two reasons apart.
    refuse("not whole", F::Signed16, "1.5", R::NotWhole);
    refuse("not a number", F::Signed16, "1x", R::NotANumber);
    refuse("nothing", F::Unsigned16, " ", R::NotANumber);
    take("unsigned, the highest", F::Unsigned16, "65535", 65535, "FFFF");
    refuse("unsigned, negative", F::Unsigned16, "-1", R::OutOfRange);
    take("full-width", F::Unsigned16, QStringLiteral("１２"), 12, "000C");
    take("hex", F::Hex16, "a0", 0xA0, "00A0");
    // Refused for its value, 65536, and not for its five digits: 000FF further down also has five
    // and is taken as 0xFF.
    refuse("hex, five digits", F::Hex16, "10000", R::OutOfRange);
    refuse("hex, not a digit", F::Hex16, "12G", R::NotANumber);
    take("binary", F::Binary16, "101", 5, "0005");
    take("hex, leading zeros name the same value", F::Hex16, "000FF", 0xFF, "00FF");
    refuse("binary, a 2", F::Binary16, "102", R::NotANumber);
    // A 1 and sixteen zeros is 65536, one past what 16 bits hold.
    refuse("binary, 17 digits", F::Binary16, "10000000000000000", R::OutOfRange);
    refuse("binary, a two", F::Binary16, "102", R::NotANumber);
    // A BCD reading keeps one decimal digit in four bits, so typing 1234 gives 0x1234, which is
    // 4660 and not 1234. Text that does not fit, five digits or a minus sign, is refused as NotBcd
    // and not as OutOfRange.
    take("bcd", F::Bcd16, "1234", 0x1234, "1234");
    refuse("bcd, five digits", F::Bcd16, "12345", R::NotBcd);
    refuse("bcd, a hex digit", F::Bcd16, "12A4", R::NotBcd);
    refuse("bcd, negative", F::Bcd16, "-1", R::NotBcd);
    take("d32, the lowest", F::Signed32, "-2147483648", -2147483648LL, "80000000");
    refuse("d32, above", F::Signed32, "2147483648", R::OutOfRange);
    take("u32, the highest", F::Unsigned32, "4294967295", 4294967295LL, "FFFFFFFF");
    refuse("u32, past the highest", F::Unsigned32, "4294967296", R::OutOfRange);
    refuse("u32, negative", F::Unsigned32, "-1", R::OutOfRange);
    take("h32", F::Hex32, "DEADbeef", 0xDEADBEEFLL, "DEADBEEF");
    refuse("h32, nine digits", F::Hex32, "123456789", R::OutOfRange);
    // Float readings are compared as bit patterns. That lets the rows below tell -0 from 0 and
    // compare a nan, which as a float would not equal itself.
    take("float", F::Float32, "3.5", floatBits(3.5f), "40600000");
    take("float -0", F::Float32, "-0", floatBits(-0.0f), "80000000");
    take("float nan", F::Float32, "nan", floatBits(std::numeric_limits<float>::quiet_NaN()),
         "7FC00000");
    take("float -inf", F::Float32, "-inf", floatBits(-std::numeric_limits<float>::infinity()),
         "FF800000");
    take("float with a plus and an exponent", F::Float32, "+1e10", floatBits(1e10f), "501502F9");
    refuse("float past the largest", F::Float32, "1e39", R::OutOfRange);
    // 1e-50 is less than half the smallest subnormal and would round to 0. It is refused so that a
    // typed non-zero value is not silently stored as zero.
    refuse("float so small it would be 0", F::Float32, "1e-50", R::OutOfRange);
    refuse("float, not a number", F::Float32, "3.5.1", R::NotANumber);
    take("contact on", F::Bit, "1", 1, "1");
    refuse("contact, a 2", F::Bit, "2", R::NotANumber);
}

void TestValueText::typed() {
    QFETCH(ValueFormat, format);
    QFETCH(QString, text);
    QFETCH(bool, taken);
    QFETCH(qint64, reading);
    QFETCH(EncodeRefusal, refusal);
    QFETCH(QString, digits);
    const numtext::Encoded e = numtext::encodeReading(format, text);
    QCOMPARE(e.reading.has_value(), taken);
    if (!taken) {
        QCOMPARE(e.refusal, refusal);
        return;
    }
    // The has_value comparison above leaves the function when it fails, so a reading is present
    // here.
    QCOMPARE(*e.reading, reading);
    QCOMPARE(numtext::readingDigits(format, *e.reading), digits);
}

// A float's text, typed back, gives the same float, for every kind of float.
void TestValueText::floatsReadBack() {
    // Covers both zeros, the smallest and largest subnormal, the smallest normal, the float just
    // above 1, 16777215 (0x4B7FFFFF), the largest of either sign and both infinities. No nan is
    // listed, because its text reads back as 0x7FC00000 whatever its bits were.
    const quint32 patterns[] = {0x00000000, 0x80000000, 0x00000001, 0x007FFFFF, 0x00800000,
                                0x3DCCCCCD, 0x3F800001, 0x4B7FFFFF, 0x7F7FFFFF, 0xFF7FFFFF,
                                0x7F800000, 0xFF800000, 0xC2F6E979, 0x501502F9};
    for (quint32 bits : patterns) {
        const QString text = numtext::showReading(ValueFormat::Float32, bits).text;
        const numtext::Encoded e = numtext::encodeReading(ValueFormat::Float32, text);
        QVERIFY2(e.reading, qPrintable(text));
        // Comparing bits and not floats is what catches a lost minus sign: 0.0f == -0.0f is true,
        // but 0x00000000 and 0x80000000 differ.
        QCOMPARE(quint32(*e.reading), bits);
    }
}

QTEST_APPLESS_MAIN(TestValueText)
#include "test_valuetext.moc"
