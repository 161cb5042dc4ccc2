#include "commands/commands.h"
#include "exchange/kinds.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace commands;

Q_DECLARE_METATYPE(commands::ContactAction)

namespace {

// A reply to a register read carrying the given data field, with a check code and CR after it.
QString readReply(const QString& field) {
    return QStringLiteral("%01$RD") + field + QStringLiteral("00\r");
}

// A string of random characters drawn from the kinds that break naive code: control characters,
// ASCII, Latin-1, CJK and lone surrogates.
QString randomText(QRandomGenerator& rng, int maxLength) {
    QString s;
    const int n = rng.bounded(maxLength + 1);
    for (int i = 0; i < n; ++i) {
        switch (rng.bounded(5)) {
        case 0:
            s += QChar(char16_t(rng.bounded(32)));
            break;
        case 1:
            s += QChar(char16_t(32 + rng.bounded(95)));
            break;
        case 2:
            s += QChar(char16_t(
                QStringLiteral("0123456789abcdefABCDEF&H-+.E ")[rng.bounded(29)].unicode()));
            break;
        case 3:
            s += QChar(char16_t(0x80 + rng.bounded(0x80)));
            break;
        default:
            s += QChar(char16_t(rng.bounded(4) == 0 ? 0xD800 + rng.bounded(0x800)
                                                    : 0x4E00 + rng.bounded(0x100)));
            break;
        }
    }
    return s;
}

} // namespace

class TestCommands : public QObject {
    Q_OBJECT
private slots:
    void modeCommands_data();
    void modeCommands();

    void contactCommands_data();
    void contactCommands();
    void contactRefusals_data();
    void contactRefusals();
    void unknownContactTypeBuildsNothing();
    void contactRequestsAlwaysWellFormed();

    void contactState_data();
    void contactState();

    void readRegister_data();
    void readRegister();
    void addressRefusals_data();
    void addressRefusals();

    void writeRegister_data();
    void writeRegister();
    void valueRefusals_data();
    void valueRefusals();
    void writeRequestsAlwaysWellFormed();

    void readValueText_data();
    void readValueText();
    void readValueTextSurvivesAnyReply();

    void roundTrip_data();
    void roundTrip();
    void roundTripEvery16BitValue();
};

// ---- mode
// ----------------------------------------------------------------------------------------

void TestCommands::modeCommands_data() {
    QTest::addColumn<bool>("run");
    QTest::addColumn<QString>("text");
    QTest::newRow("Command1 RUN") << true << "%01#RMR";
    QTest::newRow("Command2 PROG") << false << "%01#RMP";
}

void TestCommands::modeCommands() {
    QFETCH(bool, run);
    QFETCH(QString, text);
    const Built b = ModeCommand(run);
    QVERIFY(b.request);
    QCOMPARE(b.request->kind, exchange::kinds::Mode);
    QCOMPARE(b.request->text, text);
    QVERIFY(!b.refusal);
    QVERIFY(!b.contactAddress);
    QVERIFY(!b.dtWriteHead);
}

// ---- contacts
// ------------------------------------------------------------------------------------

void TestCommands::contactCommands_data() {
    QTest::addColumn<ContactAction>("action");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("text3");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");

    using A = ContactAction;
    namespace k = exchange::kinds;
    QTest::newRow("X 1f query") << A::Query << "X"
                                << "1f" << k::Query << "%01#RCP1X001F"
                                << "001F";
    QTest::newRow("X 1f set") << A::Set << "X"
                              << "1f" << k::Set << "%01#WCSX001F1"
                              << "001F";
    QTest::newRow("X 1f reset") << A::Reset << "X"
                                << "1f" << k::Reset << "%01#WCSX001F0"
                                << "001F";
    QTest::newRow("R 0 query after start-up") << A::Query << "R"
                                              << "0" << k::Query << "%01#RCP1R0000"
                                              << "0000";
    QTest::newRow("Y 5 set") << A::Set << "Y"
                             << "5" << k::Set << "%01#WCSY00051"
                             << "0005";
    QTest::newRow("Y 3 reset") << A::Reset << "Y"
                               << "3" << k::Reset << "%01#WCSY00030"
                               << "0003";
    QTest::newRow("R four characters") << A::Query << "R"
                                       << "999a" << k::Query << "%01#RCP1R999A"
                                       << "999A";
    QTest::newRow("leading zeros kept") << A::Set << "R"
                                        << "0012" << k::Set << "%01#WCSR00121"
                                        << "0012";
    QTest::newRow("upper-case hex digit") << A::Set << "Y"
                                          << "1F" << k::Set << "%01#WCSY001F1"
                                          << "001F";
}

void TestCommands::contactCommands() {
    QFETCH(ContactAction, action);
    QFETCH(QString, type);
    QFETCH(QString, text3);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QString, address);
    const Built b = ContactCommand(action, type, text3);
    QVERIFY(!b.refusal);
    QVERIFY(b.request);
    QCOMPARE(b.request->kind, kind);
    QCOMPARE(b.request->text, text);
    QCOMPARE(b.contactAddress, std::optional<QString>(address));
    QVERIFY(!b.dtWriteHead);
}

void TestCommands::contactRefusals_data() {
    QTest::addColumn<QString>("text3");
    QTest::newRow("empty") << "";
    QTest::newRow("one blank") << " ";
    QTest::newRow("five digits would name contact 2345") << "12345";
    QTest::newRow("hex digit not last") << "f1";
    QTest::newRow("not a hex digit") << "1g";
    QTest::newRow("trailing blank") << "1 ";
    QTest::newRow("leading blank") << " 1";
    QTest::newRow("sign") << "-1";
    QTest::newRow("carriage return") << "1\r";
    QTest::newRow("line feed") << "\n1";
    QTest::newRow("tab") << "1\t2";
    QTest::newRow("full-width digit") << QStringLiteral("１");
    QTest::newRow("CJK") << QStringLiteral("一");
}

void TestCommands::contactRefusals() {
    QFETCH(QString, text3);
    for (ContactAction action : {ContactAction::Set, ContactAction::Reset, ContactAction::Query}) {
        const Built b = ContactCommand(action, u"Y", text3);
        QVERIFY(b.refusal);
        QCOMPARE(b.refusal->message, AddressMessage);
        QCOMPARE(b.refusal->focus, std::optional<Field>(Field::Text3));
        QVERIFY(!b.request);
        QVERIFY(!b.contactAddress);
    }
}

void TestCommands::unknownContactTypeBuildsNothing() {
    for (const QString& type :
         {QString(), QStringLiteral("x"), QStringLiteral("XY"), QStringLiteral("D")}) {
        const Built b = ContactCommand(ContactAction::Set, type, u"1");
        QVERIFY2(!b.request && !b.refusal && !b.contactAddress, qPrintable(type));
    }
}

void TestCommands::contactRequestsAlwaysWellFormed() {
    static const QRegularExpression wellFormed(
        QStringLiteral("^%01#(RCP1[XYR][0-9]{3}[0-9A-F]|WCS[XYR][0-9]{3}[0-9A-F][01])$"));
    QRandomGenerator rng(5);
    for (int i = 0; i < 20000; ++i) {
        const QString text3 = randomText(rng, 6);
        const Built b = ContactCommand(ContactAction(rng.bounded(3)), u"R", text3);
        QVERIFY(b.request.has_value() != b.refusal.has_value());
        if (b.request) {
            QVERIFY2(wellFormed.match(b.request->text).hasMatch(), qPrintable(b.request->text));
        }
    }
}

void TestCommands::contactState_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<std::optional<bool>>("state");
    QTest::newRow("on") << "%01$RC114\r" << std::optional<bool>(true);
    QTest::newRow("off") << "%01$RC015\r" << std::optional<bool>(false);
    QTest::newRow("another digit") << "%01$RC914\r" << std::optional<bool>(false);
    QTest::newRow("hex letter") << "%01$RCA14\r" << std::optional<bool>();
    QTest::newRow("reply to a register read") << "%01$RDE80314\r" << std::optional<bool>();
    QTest::newRow("six characters") << "%01$RC" << std::optional<bool>();
    QTest::newRow("empty") << "" << std::optional<bool>();
    QTest::newRow("non-ASCII digit") << QStringLiteral("%01$RC١14\r") << std::optional<bool>();
}

void TestCommands::contactState() {
    QFETCH(QString, reply);
    QFETCH(std::optional<bool>, state);
    QCOMPARE(ContactState(reply), state);
}

// ---- register addresses
// --------------------------------------------------------------------------

void TestCommands::readRegister_data() {
    QTest::addColumn<QString>("text1");
    QTest::addColumn<bool>("sixteenBit");
    QTest::addColumn<QString>("text");
    QTest::newRow("100 16-bit") << "100" << true << "%01#RDD0010000100";
    QTest::newRow("100 32-bit") << "100" << false << "%01#RDD0010000101";
    QTest::newRow("one blank reads 0") << " " << false << "%01#RDD0000000001";
    QTest::newRow("abc reads 0") << "abc" << false << "%01#RDD0000000001";
    QTest::newRow("12abc reads 12") << "12abc" << false << "%01#RDD0001200013";
    QTest::newRow("1E3 reads 1000") << "1E3" << false << "%01#RDD0100001001";
    QTest::newRow("whole number with a point") << "7.0" << true << "%01#RDD0000700007";
    QTest::newRow("hex address") << "&H10" << true << "%01#RDD0001600016";
    QTest::newRow("99999 16-bit is the last") << "99999" << true << "%01#RDD9999999999";
    QTest::newRow("99998 32-bit is the last") << "99998" << false << "%01#RDD9999899999";
    QTest::newRow("minus zero") << "-0" << true << "%01#RDD0000000000";
}

void TestCommands::readRegister() {
    QFETCH(QString, text1);
    QFETCH(bool, sixteenBit);
    QFETCH(QString, text);
    const Built b = ReadRegister(text1, sixteenBit);
    QVERIFY(!b.refusal);
    QVERIFY(b.request);
    QCOMPARE(b.request->kind, exchange::kinds::Read);
    QCOMPARE(b.request->text, text);
    QVERIFY(!b.dtWriteHead);
    QVERIFY(!b.contactAddress);
}

void TestCommands::addressRefusals_data() {
    QTest::addColumn<QString>("text1");
    QTest::addColumn<bool>("sixteenBit");
    QTest::newRow("empty 16") << "" << true;
    QTest::newRow("empty 32") << "" << false;
    QTest::newRow("123456 would name DT23456") << "123456" << true;
    QTest::newRow("100000") << "100000" << true;
    QTest::newRow("99999 32-bit would pair with DT0") << "99999" << false;
    QTest::newRow("negative") << "-1" << true;
    QTest::newRow("-12345") << "-12345" << false;
    QTest::newRow("fraction") << "1.5" << true;
    QTest::newRow("1E5") << "1E5" << true;
    QTest::newRow("overflowing exponent") << "1E999" << true;
    QTest::newRow("negative hex") << "&HFFFF" << true;
}

void TestCommands::addressRefusals() {
    QFETCH(QString, text1);
    QFETCH(bool, sixteenBit);
    const Built reads = ReadRegister(text1, sixteenBit);
    const Built writes = WriteRegister(text1, u"1", sixteenBit, true);
    for (const Built& b : {reads, writes}) {
        QVERIFY(b.refusal);
        QCOMPARE(b.refusal->message, AddressMessage);
        QCOMPARE(b.refusal->focus, std::optional<Field>(Field::Text1));
        QVERIFY(!b.request);
        QVERIFY(!b.dtWriteHead);
    }
}

// ---- register writes
// -----------------------------------------------------------------------------

void TestCommands::writeRegister_data() {
    QTest::addColumn<QString>("text2");
    QTest::addColumn<bool>("sixteenBit");
    QTest::addColumn<bool>("decimal");
    QTest::addColumn<QString>("field");

    // Worked examples with Text1 = 100.
    QTest::newRow("1000 dec 16") << "1000" << true << true << "E803";
    QTest::newRow("3E8 hex 16") << "3E8" << true << false << "E803";
    QTest::newRow("-2 dec 16") << "-2" << true << true << "FEFF";
    QTest::newRow("FFFE hex 16") << "FFFE" << true << false << "FEFF";
    QTest::newRow("1000 dec 32") << "1000" << false << true << "E8030000";
    QTest::newRow("3E8 hex 32") << "3E8" << false << false << "E8030000";
    QTest::newRow("-2 dec 32") << "-2" << false << true << "FEFFFFFF";
    QTest::newRow("FFFFFFFE hex 32") << "FFFFFFFE" << false << false << "FEFFFFFF";

    // Limit edges that pass.
    QTest::newRow("32767 dec 16") << "32767" << true << true << "FF7F";
    QTest::newRow("-32768 dec 16") << "-32768" << true << true << "0080";
    QTest::newRow("-32769 dec 16 keeps its low 16 bits") << "-32769" << true << true << "FF7F";
    QTest::newRow("32768 dec 32") << "32768" << false << true << "00800000";
    QTest::newRow("2147483647 dec 32") << "2147483647" << false << true << "FFFFFF7F";
    QTest::newRow("-2147483648 dec 32") << "-2147483648" << false << true << "00000080";
    QTest::newRow("-2147483648.5 rounds up to the range")
        << "-2147483648.5" << false << true << "00000080";
    QTest::newRow("7FFF hex 16") << "7FFF" << true << false << "FF7F";
    QTest::newRow("8000 hex 16") << "8000" << true << false << "0080";
    QTest::newRow("FFFFFFFF hex 16 sends FFFF") << "FFFFFFFF" << true << false << "FFFF";
    QTest::newRow("FFFF0000 hex 16 sends 0000") << "FFFF0000" << true << false << "0000";
    QTest::newRow("FFFFFFFF hex 32") << "FFFFFFFF" << false << false << "FFFFFFFF";
    QTest::newRow("80000000 hex 32") << "80000000" << false << false << "00000080";
    QTest::newRow("nine digits, eight significant") << "0FFFFFFFF" << false << false << "FFFFFFFF";

    // Rounding, reading and empty values.
    QTest::newRow("2.5 writes 2") << "2.5" << true << true << "0200";
    QTest::newRow("3.5 writes 4") << "3.5" << true << true << "0400";
    QTest::newRow("dec text without number") << "abc" << true << true << "0000";
    QTest::newRow("dec 12abc") << "12abc" << true << true << "0C00";
    QTest::newRow("dec blanks dropped") << " 1 0" << true << true << "0A00";
    QTest::newRow("empty dec 16") << "" << true << true << "0000";
    QTest::newRow("empty hex 16") << "" << true << false << "0000";
    QTest::newRow("empty dec 32") << "" << false << true << "00000000";
    QTest::newRow("empty hex 32") << "" << false << false << "00000000";
    QTest::newRow("lower-case hex sent upper case") << "ff" << true << false << "FF00";
    QTest::newRow("mixed-case hex 32") << "aBcDeF12" << false << false << "12EFCDAB";
}

void TestCommands::writeRegister() {
    QFETCH(QString, text2);
    QFETCH(bool, sixteenBit);
    QFETCH(bool, decimal);
    QFETCH(QString, field);
    const QString head =
        sixteenBit ? QStringLiteral("%01#WDD0010000100") : QStringLiteral("%01#WDD0010000101");
    const Built b = WriteRegister(u"100", text2, sixteenBit, decimal);
    QVERIFY(!b.refusal);
    QVERIFY(b.request);
    QCOMPARE(b.request->kind, exchange::kinds::Write);
    QCOMPARE(b.request->text, head + field);
    QCOMPARE(b.dtWriteHead, std::optional<QString>(head));
}

void TestCommands::valueRefusals_data() {
    QTest::addColumn<QString>("text2");
    QTest::addColumn<bool>("sixteenBit");
    QTest::addColumn<bool>("decimal");

    QTest::newRow("32768 dec 16") << "32768" << true << true;
    QTest::newRow("32767.5 dec 16") << "32767.5" << true << true;
    QTest::newRow("32767.4 dec 16, tested before rounding") << "32767.4" << true << true;
    QTest::newRow("2147483648 dec 32") << "2147483648" << false << true;
    QTest::newRow("-2147483649 dec 32") << "-2147483649" << false << true;
    QTest::newRow("-2147483649 dec 16") << "-2147483649" << true << true;
    QTest::newRow("overflowing exponent") << "1E999" << false << true;
    QTest::newRow("overflowing negative exponent") << "-1E999" << false << true;
    QTest::newRow("10000 hex 16") << "10000" << true << false;
    QTest::newRow("F0000 hex 16") << "F0000" << true << false;
    QTest::newRow("nine significant hex digits 32") << "1FFFFFFFF" << false << false;
    QTest::newRow("nine significant hex digits 16") << "100000000" << true << false;
    QTest::newRow("G1 hex") << "G1" << true << false;
    QTest::newRow("blank in hex") << "F F" << true << false;
    QTest::newRow("sign in hex") << "-1" << false << false;
    QTest::newRow("&H in hex") << "&H1" << true << false;
    QTest::newRow("full-width hex digit") << QStringLiteral("Ｆ") << true << false;
    QTest::newRow("CR in hex") << "12\r" << true << false;
    QTest::newRow("LF in hex") << "\n12" << false << false;
    QTest::newRow("CR in dec") << "12\r" << true << true;
    QTest::newRow("LF in dec") << "1\n2" << false << true;
    QTest::newRow("tab in dec") << "\t12" << true << true;
    QTest::newRow("NUL in dec") << QString(QChar(0)) << true << true;
}

void TestCommands::valueRefusals() {
    QFETCH(QString, text2);
    QFETCH(bool, sixteenBit);
    QFETCH(bool, decimal);
    const Built b = WriteRegister(u"7", text2, sixteenBit, decimal);
    QVERIFY(b.refusal);
    QCOMPARE(b.refusal->message, RangeMessage);
    QCOMPARE(b.refusal->focus, std::optional<Field>());
    QVERIFY(!b.request);
    // The head is stored even though nothing is sent.
    QCOMPARE(b.dtWriteHead,
             std::optional<QString>(sixteenBit ? QStringLiteral("%01#WDD0000700007")
                                               : QStringLiteral("%01#WDD0000700008")));
}

void TestCommands::writeRequestsAlwaysWellFormed() {
    static const QRegularExpression field16(QStringLiteral("^%01#WDD0001200012[0-9A-F]{4}$"));
    static const QRegularExpression field32(QStringLiteral("^%01#WDD0001200013[0-9A-F]{8}$"));
    QRandomGenerator rng(42);
    for (int i = 0; i < 40000; ++i) {
        const QString text2 = randomText(rng, 10);
        const bool sixteenBit = rng.bounded(2) == 0;
        const bool decimal = rng.bounded(2) == 0;
        const Built b = WriteRegister(u"12", text2, sixteenBit, decimal);
        QVERIFY(b.request.has_value() != b.refusal.has_value());
        if (b.request) {
            const QRegularExpression& re = sixteenBit ? field16 : field32;
            QVERIFY2(re.match(b.request->text).hasMatch(), qPrintable(b.request->text));
        }
    }
}

// ---- read replies
// --------------------------------------------------------------------------------

void TestCommands::readValueText_data() {
    QTest::addColumn<QString>("reply");
    QTest::addColumn<bool>("sixteenBit");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<QString>("shown");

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
    QTest::newRow("65535 32 dec") << readReply("FFFF0000") << false << false << "65535";
    QTest::newRow("65535 32 hex") << readReply("FFFF0000") << false << true << "FFFF";
    QTest::newRow("0 hex") << readReply("0000") << true << true << "0";
    QTest::newRow("-32768 16 hex") << readReply("0080") << true << true << "8000";
    QTest::newRow("-32768 16 dec") << readReply("0080") << true << false << "-32768";
    QTest::newRow("most negative 32 dec")
        << readReply("00000080") << false << false << "-2147483648";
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
    QTest::newRow("non-hex data") << readReply("ZZ03") << true << false << "3";
    QTest::newRow("non-ASCII data") << QStringLiteral("%01$RD数值03") << true << true << "3";
}

void TestCommands::readValueText() {
    QFETCH(QString, reply);
    QFETCH(bool, sixteenBit);
    QFETCH(bool, hex);
    QFETCH(QString, shown);
    QCOMPARE(ReadValueText(reply, sixteenBit, hex), shown);
}

void TestCommands::readValueTextSurvivesAnyReply() {
    static const QRegularExpression shownDec(QStringLiteral("^-?[0-9]+$"));
    static const QRegularExpression shownHex(QStringLiteral("^[0-9A-F]{1,8}$"));
    QRandomGenerator rng(7);
    for (int i = 0; i < 40000; ++i) {
        QString reply = randomText(rng, 20);
        const bool sixteenBit = rng.bounded(2) == 0;
        const bool hex = rng.bounded(2) == 0;
        const QString shown = ReadValueText(reply, sixteenBit, hex);
        QVERIFY2((hex ? shownHex : shownDec).match(shown).hasMatch(), qPrintable(shown));
        if (hex && sixteenBit) {
            QVERIFY(shown.size() <= 4);
        }
    }
}

// ---- round trip
// ----------------------------------------------------------------------------------

void TestCommands::roundTrip_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("sixteenBit");
    QTest::addColumn<bool>("hex");
    const QStringList fields16 = {"0000", "0100", "E803", "FF7F", "0080", "FEFF", "FFFF", "00FF"};
    const QStringList fields32 = {"00000000", "E8030000", "FFFF0000", "00000100", "FFFFFF7F",
                                  "00000080", "FEFFFFFF", "FFFFFFFF", "78563412", "0000FFFF"};
    for (bool hex : {false, true}) {
        for (const QString& f : fields16) {
            QTest::addRow("16 %s %s", hex ? "hex" : "dec", qPrintable(f)) << f << true << hex;
        }
        for (const QString& f : fields32) {
            QTest::addRow("32 %s %s", hex ? "hex" : "dec", qPrintable(f)) << f << false << hex;
        }
    }
}

void TestCommands::roundTrip() {
    QFETCH(QString, field);
    QFETCH(bool, sixteenBit);
    QFETCH(bool, hex);
    const QString shown = ReadValueText(readReply(field), sixteenBit, hex);
    const Built b = WriteRegister(u"2", shown, sixteenBit, !hex);
    QVERIFY2(b.request, qPrintable(shown));
    QCOMPARE(b.request->text, *b.dtWriteHead + field);
}

void TestCommands::roundTripEvery16BitValue() {
    for (bool hex : {false, true}) {
        for (int v = 0; v <= 0xFFFF; ++v) {
            const QString h = QStringLiteral("%1").arg(v, 4, 16, QChar(u'0')).toUpper();
            const QString field = h.right(2) + h.left(2);
            const QString shown = ReadValueText(readReply(field), true, hex);
            const Built b = WriteRegister(u"2", shown, true, !hex);
            QVERIFY2(b.request, qPrintable(shown));
            QVERIFY2(b.request->text.endsWith(field),
                     qPrintable(field + QStringLiteral(" ") + shown));
        }
    }
}

QTEST_APPLESS_MAIN(TestCommands)
#include "test_commands.moc"
