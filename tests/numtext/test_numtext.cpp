/*
 * Runs text-to-number and number-to-text conversions over tables of rows and compares the results.
 * Each function ending in _data fills the table for the test of the same name, which then runs
 * once per row. Two readings of typed numbers are held against each other: readNumber takes what
 * it can from the start of a text and falls back to 0, while parseNumber accepts the whole text or
 * gives nothing. The hex functions share one rule of signs that depends on how many digits are
 * written. The tests keep no state between them, so their order does not matter.
 */
#include "numtext/numtext.h"

#include <QTest>
#include <cmath>

using namespace numtext;

class TestNumText : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs the two slots by name. If only one of them is renamed, the test loses its rows
    // and QFETCH fails.
    void parseNumber_data();
    void parseNumber();
    void readNumber_data();
    void readNumber();
    void signedHexValue_data();
    void signedHexValue();
    void hexText_data();
    void hexText();
    void hexTextOutOfRange();
    void decimalText_data();
    void decimalText();
};

// Blanks, tabs and line feeds are skipped wherever they stand. The first other character that does
// not fit ends the number, and what was read up to there counts, or 0 if that was nothing.
void TestNumText::readNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("plain") << "100" << 100.0;
    QTest::newRow("blanks dropped anywhere") << " 1 2\t3\n" << 123.0;
    // A carriage return is not among the skipped characters: 12 is kept and the 3 behind it is
    // never reached.
    QTest::newRow("carriage return stops") << "12\r3" << 12.0;
    QTest::newRow("negative") << "-1" << -1.0;
    QTest::newRow("plus sign") << "+7" << 7.0;
    QTest::newRow("sign after blank") << "- 5" << -5.0;
    // The second sign already ends the reading, before a digit was seen, hence 0 and not 5 or -5.
    QTest::newRow("two signs") << "+-5" << 0.0;
    QTest::newRow("decimal point") << "1.5" << 1.5;
    QTest::newRow("second point stops") << "1.5.3" << 1.5;
    QTest::newRow("leading point") << ".25" << 0.25;
    QTest::newRow("lone point") << "." << 0.0;
    QTest::newRow("exponent E") << "1E3" << 1000.0;
    QTest::newRow("exponent lower e") << "2e2" << 200.0;
    QTest::newRow("exponent D") << "1D3" << 1000.0;
    QTest::newRow("negative exponent") << "15E-1" << 1.5;
    // An exponent letter with no digits after it is left out and the 1 before it stands.
    // parseNumber refuses the same text.
    QTest::newRow("exponent without digits") << "1E" << 1.0;
    QTest::newRow("exponent sign only") << "1E+" << 1.0;
    QTest::newRow("stops at letter") << "12abc" << 12.0;
    QTest::newRow("no number") << "abc" << 0.0;
    QTest::newRow("one blank") << " " << 0.0;
    QTest::newRow("full-width digit is not a digit") << QString::fromUtf8("１2") << 0.0;
    QTest::newRow("hex") << "&H10" << 16.0;
    QTest::newRow("hex lower digits") << "&Hff" << 255.0;
    // Exactly four hex digits are a signed 16-bit value: FFFF is 65535 - 65536 = -1. Two digits or
    // five stay positive.
    QTest::newRow("hex four lower digits") << "&Hffff" << -1.0;
    QTest::newRow("hex four digits signed") << "&H8000" << -32768.0;
    QTest::newRow("hex five digits") << "&H10000" << 65536.0;
    QTest::newRow("hex eight digits signed") << "&HFFFFFFFF" << -1.0;
    // The written digits are counted, zeros included. With eight of them the value is a signed
    // 32-bit one, so FFFF in the low half stays 65535.
    QTest::newRow("hex leading zeros count") << "&H0000FFFF" << 65535.0;
    QTest::newRow("hex stops at non-digit") << "&H1G2" << 1.0;
    QTest::newRow("hex no digit") << "&H" << 0.0;
    QTest::newRow("hex with blanks") << " & H 1 0" << 16.0;
    // Beyond 32 bits nothing is cut off or made negative: 1FFFFFFFF is 2 * 4294967296 - 1. The
    // next row also has nine digits, but its value fits 32 bits and is taken as signed.
    QTest::newRow("hex nine digits is large") << "&H1FFFFFFFF" << 8589934591.0;
    QTest::newRow("hex nine digits leading zero") << "&H0FFFFFFFF" << -1.0;
    QTest::newRow("lower h is not hex") << "&h10" << 0.0;
}

void TestNumText::readNumber() {
    QFETCH(QString, text);
    QFETCH(double, value);
    QCOMPARE(numtext::readNumber(text), value);
}

// The text carries no &H here, and the width rule is the same: four digits are signed 16 bits,
// eight are signed 32 bits, and other lengths up to seven stay positive.
void TestNumText::signedHexValue_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("FFFF") << "FFFF" << -1;
    QTest::newRow("8000") << "8000" << -32768;
    QTest::newRow("0064") << "0064" << 100;
    QTest::newRow("one digit") << "F" << 15;
    QTest::newRow("two digits") << "FF" << 255;
    QTest::newRow("0000FFFF") << "0000FFFF" << 65535;
    QTest::newRow("FFFFFFFE") << "FFFFFFFE" << -2;
    QTest::newRow("five digits") << "FFFFF" << 1048575;
    QTest::newRow("lower case") << "ffff" << -1;
    QTest::newRow("blanks dropped") << " 0 0\t6\n4" << 100;
    // The digits before the carriage return are still hex: 12 is 1 * 16 + 2 = 18.
    QTest::newRow("stops at CR") << "12\r" << 18;
    QTest::newRow("no digit") << "G1" << 0;
    QTest::newRow("empty") << "" << 0;
    // The result is an int, so the leading 1 of the nine digits falls off. readNumber keeps such a
    // value whole.
    QTest::newRow("more than eight keep low 32") << "123456789" << 0x23456789;
}

void TestNumText::signedHexValue() {
    QFETCH(QString, text);
    QFETCH(int, value);
    QCOMPARE(numtext::signedHexValue(text), value);
}

// The value is rounded to a whole number and written as 32-bit two's complement, without leading
// zeros: -32769 is 4294967296 - 32769, which is FFFF7FFF.
void TestNumText::hexText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("1000") << 1000.0 << "3E8";
    QTest::newRow("-1") << -1.0 << "FFFFFFFF";
    QTest::newRow("-2") << -2.0 << "FFFFFFFE";
    QTest::newRow("-32769") << -32769.0 << "FFFF7FFF";
    QTest::newRow("max") << 2147483647.0 << "7FFFFFFF";
    QTest::newRow("min") << -2147483648.0 << "80000000";
    // A tie goes to the even neighbour, so 2.5 goes down and 3.5 goes up.
    QTest::newRow("2.5 to even") << 2.5 << "2";
    QTest::newRow("3.5 to even") << 3.5 << "4";
    QTest::newRow("-0.5 to zero") << -0.5 << "0";
    QTest::newRow("2.6 up") << 2.6 << "3";
    // 32768 comes out as four digits. signedHexValue reads that same text as -32768, so the two
    // functions are not inverses for such values.
    QTest::newRow("32767.5 to even") << 32767.5 << "8000";
}

void TestNumText::hexText() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numtext::hexText(value), std::optional<QString>(text));
}

// The limits are those of a signed 32-bit integer, and the check applies to the rounded value.
// Outside them the answer is nullopt, not a clamped or wrapped text.
void TestNumText::hexTextOutOfRange() {
    QCOMPARE(numtext::hexText(2147483648.0), std::nullopt);
    QCOMPARE(numtext::hexText(-2147483649.0), std::nullopt);
    QCOMPARE(numtext::hexText(2147483647.5), std::nullopt); // rounds to even: 2147483648
    QCOMPARE(numtext::hexText(std::nan("")), std::nullopt);
    QCOMPARE(numtext::hexText(INFINITY), std::nullopt);
}

void TestNumText::decimalText_data() {
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("18") << 18.0 << "18";
    QTest::newRow("-1") << -1.0 << "-1";
    QTest::newRow("1.5") << 1.5 << "1.5";
    QTest::newRow("zero") << 0.0 << "0";
    // The sign of a negative zero must not show up in the text.
    QTest::newRow("negative zero") << -0.0 << "0";
    QTest::newRow("-32768") << -32768.0 << "-32768";
    QTest::newRow("large whole") << 123456789012.0 << "123456789012";
    QTest::newRow("fraction") << 0.1 << "0.1";
    // Twelve digits are still written out in full above; 1e20 changes to exponent form, with a
    // capital E and a plus sign.
    QTest::newRow("very large") << 1e20 << "1E+20";
}

void TestNumText::decimalText() {
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(numtext::decimalText(value), text);
}

// One character that does not fit makes the whole text no number. In those rows the value column
// is only a filler that is not compared.
void TestNumText::parseNumber_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("isNumber");
    QTest::addColumn<double>("value");
    QTest::newRow("digits") << "12" << true << 12.0;
    QTest::newRow("blanks, tabs and line feeds dropped") << " 1 2\t\n" << true << 12.0;
    QTest::newRow("sign") << "-5" << true << -5.0;
    QTest::newRow("plus and point") << "+1.5" << true << 1.5;
    QTest::newRow("leading point") << ".5" << true << 0.5;
    QTest::newRow("trailing point") << "5." << true << 5.0;
    QTest::newRow("exponent E") << "1E3" << true << 1000.0;
    QTest::newRow("exponent d") << "1d2" << true << 100.0;
    QTest::newRow("exponent with sign") << "25e-1" << true << 2.5;
    QTest::newRow("hex") << "&HFF" << true << 255.0;
    QTest::newRow("hex, signed 16 bits") << "&HFFFF" << true << -1.0;
    // Full-width digits, signs and points count like their ASCII forms here, whereas readNumber
    // stops at a full-width digit.
    QTest::newRow("full-width digits") << "１２３" << true << 123.0;
    QTest::newRow("full-width sign") << "－５" << true << -5.0;
    QTest::newRow("full-width point") << "１．５" << true << 1.5;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blanks only") << "   " << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("digits then letters") << "12ab" << false << 0.0;
    QTest::newRow("comma") << "1,5" << false << 0.0;
    QTest::newRow("two signs") << "--1" << false << 0.0;
    QTest::newRow("two points") << "1.2.3" << false << 0.0;
    QTest::newRow("exponent without digits") << "1E" << false << 0.0;
    QTest::newRow("sign alone") << "-" << false << 0.0;
    QTest::newRow("hex without digits") << "&H" << false << 0.0;
    QTest::newRow("hex with a non-digit") << "&H1G" << false << 0.0;
}

void TestNumText::parseNumber() {
    QFETCH(QString, text);
    QFETCH(bool, isNumber);
    QFETCH(double, value);
    const std::optional<double> parsed = numtext::parseNumber(text);
    QCOMPARE(parsed.has_value(), isNumber);
    // An empty optional must not be dereferenced. A mismatch has already left the function at the
    // QCOMPARE above.
    if (isNumber) {
        QCOMPARE(*parsed, value);
    }
}

QTEST_APPLESS_MAIN(TestNumText)
#include "test_numtext.moc"
