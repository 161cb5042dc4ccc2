/*
 * Feeds hand-written reply texts to the decoders and compares the values they give. decodePoll is
 * told which fixed poll a reply answers; it takes the data from the seventh character on and fills
 * the part of its result that belongs to that poll. It is lenient: missing or unreadable digits
 * count as zero or off, and the lists keep their full length. contactBits is strict and gives no
 * reading at all when a point is missing or is not 0 or 1.
 */
#include "protocol/decode.h"

#include <QTest>

using protocol::byteToBits;
using protocol::decodePoll;

namespace {
// Turns a row's string into lamps, the first character being lamp 0. The strings keep the table
// readable and are as long as the lamp list, so a wrong length fails too.
QList<bool> lampsFrom(const QString& onOff) {
    QList<bool> lamps;
    for (QChar c : onOff) {
        lamps.append(c == u'1');
    }
    return lamps;
}
} // namespace

class TestDecode : public QObject {
    Q_OBJECT
private slots:
    void byteToBits_data();
    void byteToBits();
    void registers_data();
    void registers();
    void relays_data();
    void relays();
    void words_data();
    void words();
    void status_data();
    void status();
    void statusErrors_data();
    void statusErrors();
    void contactBits_data();
    void contactBits();
};

// Eight digits with the highest bit first, padded with zeros: 165 is 128 + 32 + 4 + 1, so
// 10100101.
void TestDecode::byteToBits_data() {
    QTest::addColumn<int>("v");
    QTest::addColumn<QString>("bits");
    QTest::newRow("0") << 0 << "00000000";
    QTest::newRow("5") << 5 << "00000101";
    QTest::newRow("128") << 128 << "10000000";
    QTest::newRow("165") << 165 << "10100101";
    QTest::newRow("255") << 255 << "11111111";
}

void TestDecode::byteToBits() {
    QFETCH(int, v);
    QFETCH(QString, bits);
    // The name is qualified because the test slot is also called byteToBits, and inside the class
    // that name would find the slot first.
    QCOMPARE(protocol::byteToBits(static_cast<qint16>(v)), bits);
}

void TestDecode::registers_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("replyData");
    QTest::addColumn<QStringList>("values");
    // Each group of four is a word with its low byte first: 6400 is 0x0064 = 100 and 3412 is
    // 0x1234 = 4660. 0080 is 0x8000, which is -32768 as a signed word. The closing 10 is the check
    // code and is left out of replyData.
    QTest::newRow("the five groups")
        << "%01$RD64003412FFFF0080FF7F10\r"
        << "64003412FFFF0080FF7F" << QStringList{"100", "4660", "-1", "-32768", "32767"};
    // The text ends at five characters, before the place where data starts. There are still five
    // values, so a reader of dtValues can index them without asking for the size.
    QTest::newRow("ends before the data") << "%01$R"
                                          << "" << QStringList{"0", "0", "0", "0", "0"};
    // The second group has just its low byte, 34, so the value is 0x0034 = 52; the missing high
    // byte counts as 0.
    QTest::newRow("cut short in a group") << "%01$RD640034"
                                          << "640034" << QStringList{"100", "52", "0", "0", "0"};
    // In 6G00 the digit before the G still counts, giving 6, and XXXX gives 0. The groups after
    // them keep their places and are read as usual.
    QTest::newRow("non-hex stops a group")
        << "%01$RD6G00XXXX0100FFFFFFFF00\r"
        << "6G00XXXX0100FFFFFFFF" << QStringList{"6", "0", "1", "-1", "-1"};
}

void TestDecode::registers() {
    QFETCH(QString, reply);
    QFETCH(QString, replyData);
    QFETCH(QStringList, values);
    const auto d = decodePoll(protocol::FixedPoll::Registers, reply);
    QCOMPARE(d.replyData, replyData);
    QCOMPARE(d.dtValues, values);
}

void TestDecode::relays_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("replyData");
    QTest::addColumn<QString>("lamps");
    QTest::newRow("R0 R2 R7") << "%01$RC1010000120\r"
                              << "10100001"
                              << "10100001";
    // Lamps 0, 5 and 7 are on because their characters are exactly 1. The other characters mean
    // off but stay in replyData as they came.
    QTest::newRow("only exact 1 is on") << "%01$RC1 a0?1X120\r"
                                        << "1 a0?1X1"
                                        << "10000101";
    QTest::newRow("short") << "%01$RC11"
                           << "11"
                           << "11000000";
}

void TestDecode::relays() {
    QFETCH(QString, reply);
    QFETCH(QString, replyData);
    QFETCH(QString, lamps);
    const auto d = decodePoll(protocol::FixedPoll::Relays, reply);
    QCOMPARE(d.replyData, replyData);
    QCOMPARE(d.lamps, lampsFrom(lamps));
}

// The two expected strings run in opposite directions: bits has bit 15 first, as a binary number
// is written, and lamps has bit 0 first.
void TestDecode::words_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("bits");
    QTest::addColumn<QString>("lamps"); // lamp 0 first
    QTest::newRow("0180: X0 and XF") << "%01$RC018020\r"
                                     << "1000000000000001"
                                     << "1000000000000001";
    // The low byte is 00 and the high byte 01, so the word is 0x0100 and bit 8 is set. It is the
    // eighth character of bits but the ninth of lamps.
    QTest::newRow("0001: X8") << "%01$RC000120\r"
                              << "0000000100000000"
                              << "0000000010000000";
    QTest::newRow("A5 low byte") << "%01$RCA50020\r"
                                 << "0000000010100101"
                                 << "1010010100000000";
    QTest::newRow("missing high byte") << "%01$RCFF"
                                       << "0000000011111111"
                                       << "1111111100000000";
    QTest::newRow("nothing") << ""
                             << "0000000000000000"
                             << "0000000000000000";
    QTest::newRow("non-hex reads 0") << "%01$RCZZ0120\r"
                                     << "0000000100000000"
                                     << "0000000010000000";
}

void TestDecode::words() {
    QFETCH(QString, reply);
    QFETCH(QString, bits);
    QFETCH(QString, lamps);
    // Steps 2 and 3 are the X and Y polls, which must decode alike, so each row is run through
    // both.
    for (int step : {2, 3}) {
        const auto d = decodePoll(protocol::FixedPoll(step), reply);
        QCOMPARE(d.replyData, bits);
        QCOMPARE(d.lamps, lampsFrom(lamps));
    }
}

void TestDecode::status_data() {
    QTest::addColumn<QString>("digit");
    QTest::addColumn<bool>("run");
    QTest::newRow("1") << "1" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("2") << "2" << false;
    // The lowest bit of the digit decides, which is why 9 is on and 2 is off. B would have that
    // bit set if it were read as hex; as it is not a decimal digit, it counts as off.
    QTest::newRow("B is not a number") << "B" << false;
    QTest::newRow("9") << "9" << true;
    QTest::newRow("missing") << "" << false;
}

void TestDecode::status() {
    QFETCH(QString, digit);
    QFETCH(bool, run);
    // Model 05, version 23, capacity 05, mode 8<digit>, then the rest.
    const QString reply =
        digit.isEmpty() ? QStringLiteral("%01$RT0523058")
                        : QStringLiteral("%01$RT0523058") + digit + QStringLiteral("0000000000\r");
    const auto d = decodePoll(protocol::FixedPoll::Status, reply);
    QCOMPARE(d.replyData, digit);
    QCOMPARE(d.run, run);
}

// The mode poll carries the error flags and the self-diagnostic code of a whole RT reply, for the
// window's note; a reply that holds no whole status carries none.
void TestDecode::statusErrors_data() {
    QTest::addColumn<QString>("data");
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("code");
    QTest::newRow("none") << "4125058100000000" << 0 << 0;
    // The sixth pair of digits is the flags, 01, and the last four are the code with its low byte
    // first: 2D00 is 0x002D = 45.
    QTest::newRow("self-diagnostic 45") << "4125058100012D00" << 0x01 << 45;
    QTest::newRow("code's high byte") << "4125058100010201" << 0x01 << 0x0102;
    QTest::newRow("battery and operation") << "4125058000140000" << 0x14 << 0;
    // The flags pair 01 is present, but the code after it is not, and both results are 0. The
    // error fields are taken together or not at all.
    QTest::newRow("cut short") << "412505810001" << 0 << 0;
    // One bad digit in the flags also drops the code, although 2D00 alone would read as 45.
    QTest::newRow("not hex") << "41250581000G2D00" << 0 << 0;
}

void TestDecode::statusErrors() {
    QFETCH(QString, data);
    QFETCH(int, flags);
    QFETCH(int, code);
    // The ** stands where the check code would be; these fields are decoded without a matching
    // one.
    const auto d = decodePoll(protocol::FixedPoll::Status,
                              QStringLiteral("%01$RT") + data + QStringLiteral("**\r"));
    QCOMPARE(d.errorFlags, flags);
    QCOMPARE(d.selfDiagnostic, code);
}

// An RCP reply's points: a digit each, "0" or "1"; anything else, or too few, is no reading.
void TestDecode::contactBits_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QList<quint16>>("bits");
    QTest::newRow("three") << "%01$RC101**\r" << 3 << true << QList<quint16>{1, 0, 1};
    QTest::newRow("one") << "%01$RC0**\r" << 1 << true << QList<quint16>{0};
    // Three points are asked for and two came, so the third place holds a * and the whole reading
    // is refused, not just that point.
    QTest::newRow("short") << "%01$RC10**\r" << 3 << false << QList<quint16>{};
    QTest::newRow("a 2") << "%01$RC12**\r" << 2 << false << QList<quint16>{};
}

void TestDecode::contactBits() {
    QFETCH(QString, reply);
    QFETCH(int, count);
    QFETCH(bool, read);
    QFETCH(QList<quint16>, bits);
    const std::optional<QList<quint16>> got = protocol::contactBits(reply, count);
    QCOMPARE(got.has_value(), read);
    // When no reading is expected there is nothing to dereference, and the row's empty list is a
    // filler.
    if (read) {
        QCOMPARE(*got, bits);
    }
}

QTEST_APPLESS_MAIN(TestDecode)
#include "test_decode.moc"
