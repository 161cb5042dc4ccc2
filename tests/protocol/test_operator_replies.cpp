/*
 * Checks how raw replies decode into a contact state and into display text, by comparing tables of
 * literal replies with the expected result. A _data method fills a table and the method of the
 * same name checks one row at a time, so the column names must match in both. Well-formed rows fix
 * byte order, sign and width, and malformed rows fix the fallback values. The last test feeds in
 * seeded random text and checks just the form of what comes out.
 */
#include "protocol/decode.h"
#include "support/randomtext.h"

#include <QRegularExpression>
#include <QTest>

namespace {

// A reply to a register read carrying the given data field, with a check code and CR after it.
QString readReply(const QString& field) {
    // The check code is a constant 00, not a computed one, so these rows pass only while
    // readValueText decodes without verifying it. The field starts at index 6, after the
    // six-character head.
    return QStringLiteral("%01$RD") + field + QStringLiteral("00\r");
}

} // namespace

// The replies to the operator's requests, decoded for the value box and the contact lamp.
class TestOperatorReplies : public QObject {
    Q_OBJECT
private slots:
    void contactState_data();
    void contactState();

    void readValueText_data();
    void readValueText();
    void readValueTextSurvivesAnyReply();
};

// ---- contact queries
// -----------------------------------------------------------------------------

void TestOperatorReplies::contactState_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<std::optional<bool>>("state");
    // The state is the character at index 6. Of the digits tried here 1 means on, while 0 and 9
    // mean off; a letter gives no state at all.
    QTest::newRow("on") << "%01$RC114\r" << std::optional<bool>(true);
    QTest::newRow("off") << "%01$RC015\r" << std::optional<bool>(false);
    QTest::newRow("another digit") << "%01$RC914\r" << std::optional<bool>(false);
    QTest::newRow("hex letter") << "%01$RCA14\r" << std::optional<bool>();
    QTest::newRow("reply to a register read") << "%01$RDE80314\r" << std::optional<bool>();
    QTest::newRow("six characters") << "%01$RC" << std::optional<bool>();
    QTest::newRow("empty") << "" << std::optional<bool>();
    // QChar::isDigit accepts this Arabic-Indic one, so a check by Unicode class would wrongly find
    // a state here.
    QTest::newRow("non-ASCII digit") << QStringLiteral("%01$RC١14\r") << std::optional<bool>();
}

void TestOperatorReplies::contactState() {
    QFETCH(QString, reply);
    QFETCH(std::optional<bool>, state);
    QCOMPARE(protocol::contactState(reply), state);
}

// ---- register reads
// ------------------------------------------------------------------------------

void TestOperatorReplies::readValueText_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("sixteenBit");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("shown");

    // Data comes low byte first: E8 03 is 0x03E8, shown as 1000, or as 3E8 in hex without leading
    // zeros.
    QTest::newRow("1000 16 dec") << readReply("E803") << true << false << "1000";
    QTest::newRow("1000 16 hex") << readReply("E803") << true << true << "3E8";
    QTest::newRow("-2 16 dec") << readReply("FEFF") << true << false << "-2";
    QTest::newRow("-2 16 hex") << readReply("FEFF") << true << true << "FFFE";
    QTest::newRow("FFFF 16 dec") << readReply("FFFF") << true << false << "-1";
    QTest::newRow("FFFF 16 hex") << readReply("FFFF") << true << true << "FFFF";
    QTest::newRow("1000 32 dec") << readReply("E8030000") << false << false << "1000";
    QTest::newRow("1000 32 hex") << readReply("E8030000") << false << true << "3E8";
    QTest::newRow("-2 32 dec") << readReply("FEFFFFFF") << false << false << "-2";
    QTest::newRow("-2 32 hex") << readReply("FEFFFFFF") << false << true << "FFFFFFFE";
    // The sign depends on the chosen width: FFFF is -1 in 16 bits, but FFFF0000 is 0x0000FFFF in
    // 32 bits, where the top bit is clear.
    QTest::newRow("65535 32 dec") << readReply("FFFF0000") << false << false << "65535";
    QTest::newRow("65535 32 hex") << readReply("FFFF0000") << false << true << "FFFF";
    QTest::newRow("0 hex") << readReply("0000") << true << true << "0";
    QTest::newRow("-32768 16 hex") << readReply("0080") << true << true << "8000";
    QTest::newRow("-32768 16 dec") << readReply("0080") << true << false << "-32768";
    QTest::newRow("most negative 32 dec")
        << readReply("00000080") << false << false << "-2147483648";
    // Only the first four digits count here; as 32 bits the same field would be 0x000103E8, or
    // 66536.
    QTest::newRow("32-bit reply shown as 16 bits")
        << readReply("E8030100") << true << false << "1000";
    QTest::newRow("lower-case data") << readReply("e803") << true << false << "1000";
    QTest::newRow("head not examined") << QStringLiteral("XXXXXXE803") << true << false << "1000";

    // Malformed replies show what the leading hex digits give.
    QTest::newRow("16-bit reply read as 32 bits")
        << QStringLiteral("%01$RDE8031F\r") << false << false << "0";
    QTest::newRow("empty") << "" << true << true << "0";
    QTest::newRow("head only") << "%01$RD" << false << false << "0";
    QTest::newRow("one data byte") << "%01$RDE8" << true << false << "232";
    QTest::newRow("error reply") << "%01!4253\r" << true << false << "0";
    // The results fit byte pairs being reversed before the leading hex digits are read: ZZ03
    // becomes 03ZZ and gives 3. In the error reply above, the CR moves to the front, which leaves
    // no leading digit and gives 0.
    QTest::newRow("non-hex data") << readReply("ZZ03") << true << false << "3";
    QTest::newRow("non-ASCII data") << QStringLiteral("%01$RD数值03") << true << true << "3";
}

void TestOperatorReplies::readValueText() {
    QFETCH(QString, reply);
    QFETCH(bool, sixteenBit);
    QFETCH(bool, hex);
    QFETCH(QString, shown);
    QCOMPARE(protocol::readValueText(reply, sixteenBit, hex), shown);
}

void TestOperatorReplies::readValueTextSurvivesAnyReply() {
    static const QRegularExpression shownDec(QStringLiteral("^-?[0-9]+$"));
    static const QRegularExpression shownHex(QStringLiteral("^[0-9A-F]{1,8}$"));
    // The fixed seed repeats the same sequence on each run, so a failure can be reproduced.
    QRandomGenerator rng(7);
    for (int i = 0; i < 40000; ++i) {
        QString reply = randomText(rng, 20);
        const bool sixteenBit = rng.bounded(2) == 0;
        const bool hex = rng.bounded(2) == 0;
        const QString shown = protocol::readValueText(reply, sixteenBit, hex);
        QVERIFY2((hex ? shownHex : shownDec).match(shown).hasMatch(), qPrintable(shown));
        // Sixteen bits fit in four hex digits; a longer text would mean the sign was extended, as
        // in FFFFFFFE for -2.
        if (hex && sixteenBit) {
            QVERIFY(shown.size() <= 4);
        }
    }
}

QTEST_APPLESS_MAIN(TestOperatorReplies)
#include "test_operator_replies.moc"
