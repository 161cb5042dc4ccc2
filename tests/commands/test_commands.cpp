#include "commands/commands.h"
#include "protocol/decode.h"
#include "support/randomtext.h"

#include <QRegularExpression>
#include <QTest>

using namespace commands;
using exchange::RequestKind;

// addColumn and QFETCH handle a column through its meta-type, so each enum used as a column is
// declared here. The macro has to stand at global scope, outside the unnamed namespace below.
Q_DECLARE_METATYPE(commands::ContactAction)
Q_DECLARE_METATYPE(exchange::RequestKind)
Q_DECLARE_METATYPE(commands::RefusalKind)

namespace {

// A reply to a register read carrying the given data field, with a check code and CR after it.
QString readReply(const QString& field) {
    // The check code is 00 whatever the field holds, so the round-trip tests count on the decoder
    // giving the value without matching the code to the data. With a four-digit field the reply is
    // 6 + 4 + 3 = 13 characters, the length readRegister expects for 16 bits.
    return QStringLiteral("%01$RD") + field + QStringLiteral("00\r");
}

} // namespace

// Qt Test runs each private slot as a test. A slot named like another with _data added is not a
// test itself: it fills the table first, and the test then runs once for each row. A new table
// needs that exact name, or the test's QFETCH finds no data.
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

    void readRegister_data();
    void readRegister();
    void addressRefusals_data();
    void addressRefusals();

    void writeRegister_data();
    void writeRegister();
    void valueRefusals_data();
    void valueRefusals();
    void writeRequestsAlwaysWellFormed();

    void roundTrip_data();
    void roundTrip();
    void roundTripEvery16BitValue();
};

// ---- mode
// ----------------------------------------------------------------------------------------

void TestCommands::modeCommands_data() {
    QTest::addColumn<bool>("run");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("subject");
    QTest::newRow("RUN") << true << "%01#RMR"
                         << "RUN";
    QTest::newRow("PROG") << false << "%01#RMP"
                          << "PROG";
}

void TestCommands::modeCommands() {
    QFETCH(bool, run);
    QFETCH(QString, text);
    QFETCH(QString, subject);
    const Outcome o = switchMode(run);
    QVERIFY(o.request);
    QCOMPARE(o.request->kind, RequestKind::Mode);
    QCOMPARE(o.request->message.text, text);
    QCOMPARE(o.request->message.replyCode, QStringLiteral("RM"));
    QCOMPARE(o.request->message.replyLength, 9);
    QCOMPARE(o.request->subject, subject);
    QVERIFY(!o.refusal);
}

// ---- contacts
// ------------------------------------------------------------------------------------

void TestCommands::contactCommands_data() {
    QTest::addColumn<ContactAction>("action");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("address");
    QTest::addColumn<RequestKind>("kind");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("subject");

    using A = ContactAction;
    using K = RequestKind;
    // The typed address is padded with zeros to four places and put in upper case, so 1f becomes
    // 001F. A query puts the contact after RCP1 and ends there; a set or a reset puts it after WCS
    // and adds 1 or 0 as the new state.
    QTest::newRow("X 1f query") << A::Query << "X"
                                << "1f" << K::QueryContact << "%01#RCP1X001F"
                                << "X001F";
    QTest::newRow("X 1f set") << A::Set << "X"
                              << "1f" << K::SetContact << "%01#WCSX001F1"
                              << "X001F";
    QTest::newRow("X 1f reset") << A::Reset << "X"
                                << "1f" << K::ResetContact << "%01#WCSX001F0"
                                << "X001F";
    QTest::newRow("R 0 query after start-up") << A::Query << "R"
                                              << "0" << K::QueryContact << "%01#RCP1R0000"
                                              << "R0000";
    QTest::newRow("Y 5 set") << A::Set << "Y"
                             << "5" << K::SetContact << "%01#WCSY00051"
                             << "Y0005";
    QTest::newRow("Y 3 reset") << A::Reset << "Y"
                               << "3" << K::ResetContact << "%01#WCSY00030"
                               << "Y0003";
    // The longest address that passes: three decimal digits and one hex digit, with nothing left
    // to pad.
    QTest::newRow("R four characters") << A::Query << "R"
                                       << "999a" << K::QueryContact << "%01#RCP1R999A"
                                       << "R999A";
    QTest::newRow("leading zeros kept") << A::Set << "R"
                                        << "0012" << K::SetContact << "%01#WCSR00121"
                                        << "R0012";
    QTest::newRow("upper-case hex digit") << A::Set << "Y"
                                          << "1F" << K::SetContact << "%01#WCSY001F1"
                                          << "Y001F";
    // Full-width characters must be turned into their ASCII forms before the address is checked
    // and sent, so this row gives the same bytes as 1F.
    QTest::newRow("full-width digits, as an input method types them")
        << A::Set << "X" << QStringLiteral("１Ｆ") << K::SetContact << "%01#WCSX001F1"
        << "X001F";
}

void TestCommands::contactCommands() {
    QFETCH(ContactAction, action);
    QFETCH(QString, type);
    QFETCH(QString, address);
    QFETCH(RequestKind, kind);
    QFETCH(QString, text);
    QFETCH(QString, subject);
    const Outcome o = contactCommand(action, type, address);
    QVERIFY(!o.refusal);
    QVERIFY(o.request);
    QCOMPARE(o.request->kind, kind);
    QCOMPARE(o.request->message.text, text);
    // A query's reply carries the contact's one digit; a set or reset's reply carries no data.
    const bool query = action == ContactAction::Query;
    QCOMPARE(o.request->message.replyCode, query ? QStringLiteral("RC") : QStringLiteral("WC"));
    QCOMPARE(o.request->message.replyLength, query ? 10 : 9);
    QCOMPARE(o.request->subject, subject);
}

// An address is one to four characters, decimal digits except for the last, which may be a hex
// digit. Nothing is trimmed or cut to fit: a blank at either end refuses the address, though
// register addresses allow it, and 12345 must not be shortened to its last four digits, which name
// another contact.
void TestCommands::contactRefusals_data() {
    QTest::addColumn<QString>("address");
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
    QTest::newRow("CJK") << QStringLiteral("一");
}

void TestCommands::contactRefusals() {
    QFETCH(QString, address);
    // The address rule must not depend on the action, so each row is tried with all three. The
    // type is a valid one, which leaves the address as the only reason to refuse.
    for (ContactAction action : {ContactAction::Set, ContactAction::Reset, ContactAction::Query}) {
        const Outcome o = contactCommand(action, u"Y", address);
        QVERIFY(o.refusal);
        QCOMPARE(o.refusal->kind, RefusalKind::NoAddress);
        QCOMPARE(o.refusal->focus, std::optional<Field>(Field::ContactAddress));
        QVERIFY(!o.request);
    }
}

// A third outcome besides request and refusal: for an unknown type both stay empty, so a caller
// can't take a missing refusal to mean that there is a request. The address 1 is valid, so the
// type alone decides. The type is matched exactly, and a lower-case x fails although a lower-case
// hex digit in an address passes.
void TestCommands::unknownContactTypeBuildsNothing() {
    for (const QString& type :
         {QString(), QStringLiteral("x"), QStringLiteral("XY"), QStringLiteral("D")}) {
        const Outcome o = contactCommand(ContactAction::Set, type, u"1");
        QVERIFY2(!o.request && !o.refusal, qPrintable(type));
    }
}

void TestCommands::contactRequestsAlwaysWellFormed() {
    static const QRegularExpression wellFormed(
        QStringLiteral("^%01#(RCP1[XYR][0-9]{3}[0-9A-F]|WCS[XYR][0-9]{3}[0-9A-F][01])$"));
    QRandomGenerator rng(5);
    for (int i = 0; i < 20000; ++i) {
        const QString address = randomText(rng, 6);
        const Outcome o = contactCommand(ContactAction(rng.bounded(3)), u"R", address);
        QVERIFY(o.request.has_value() != o.refusal.has_value());
        if (o.request) {
            QVERIFY2(wellFormed.match(o.request->message.text).hasMatch(),
                     qPrintable(o.request->message.text));
        }
    }
}

// ---- register addresses
// --------------------------------------------------------------------------

void TestCommands::readRegister_data() {
    // The command names the first and the last register, five digits each. A 16-bit read of 100
    // gives 00100 twice; a 32-bit read takes the next register as well and gives 00100 and 00101.
    // The address is read as a number rather than copied as text, so 1E3, 7.0 and &H10 become
    // 1000, 7 and 16.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("sixteenBit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("subject");
    QTest::newRow("100 16-bit") << "100" << true << "%01#RDD0010000100"
                                << "DT100";
    QTest::newRow("100 32-bit") << "100" << false << "%01#RDD0010000101"
                                << "DT100";
    QTest::newRow("1E3 reads 1000") << "1E3" << false << "%01#RDD0100001001"
                                    << "DT1000";
    QTest::newRow("whole number with a point") << "7.0" << true << "%01#RDD0000700007"
                                               << "DT7";
    QTest::newRow("hex address") << "&H10" << true << "%01#RDD0001600016"
                                 << "DT16";
    QTest::newRow("99999 16-bit is the last") << "99999" << true << "%01#RDD9999999999"
                                              << "DT99999";
    // The last 32-bit address is one lower than the 16-bit one, because the pair 99998 and 99999
    // must still fit in five digits.
    QTest::newRow("99998 32-bit is the last") << "99998" << false << "%01#RDD9999899999"
                                              << "DT99998";
    QTest::newRow("minus zero") << "-0" << true << "%01#RDD0000000000"
                                << "DT0";
    QTest::newRow("full-width digits") << QStringLiteral("１００") << true << "%01#RDD0010000100"
                                       << "DT100";
    QTest::newRow("blanks around") << " 12 " << true << "%01#RDD0001200012"
                                   << "DT12";
}

void TestCommands::readRegister() {
    QFETCH(QString, address);
    QFETCH(bool, sixteenBit);
    QFETCH(QString, text);
    QFETCH(QString, subject);
    const Outcome o = commands::readRegister(address, sixteenBit);
    QVERIFY(!o.refusal);
    QVERIFY(o.request);
    QCOMPARE(o.request->kind, RequestKind::ReadRegister);
    QCOMPARE(o.request->message.text, text);
    // Four hex digits back for each register read.
    QCOMPARE(o.request->message.replyCode, QStringLiteral("RD"));
    QCOMPARE(o.request->message.replyLength, sixteenBit ? 13 : 17);
    QCOMPARE(o.request->subject, subject);
}

void TestCommands::addressRefusals_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("sixteenBit");
    QTest::newRow("empty 16") << "" << true;
    QTest::newRow("empty 32") << "" << false;
    QTest::newRow("123456 would name DT23456") << "123456" << true;
    QTest::newRow("100000") << "100000" << true;
    // The second register would be 100000, which has six digits. The same address passes in 16
    // bits, so the limit depends on the width.
    QTest::newRow("99999 32-bit would pair with DT0") << "99999" << false;
    QTest::newRow("negative") << "-1" << true;
    QTest::newRow("-12345") << "-12345" << false;
    QTest::newRow("fraction") << "1.5" << true;
    // 1E5 is 100000, one past the last register, while 1E3 is accepted in readRegister_data. The
    // range is tested on the value, not on the number of characters typed.
    QTest::newRow("1E5") << "1E5" << true;
    QTest::newRow("overflowing exponent") << "1E999" << true;
    // As 65535 this would be a valid address. The refusal shows that four hex digits with the top
    // bit set are taken as a negative number, here -1.
    QTest::newRow("negative hex") << "&HFFFF" << true;
    // Not wholly one number: it would read as another register.
    QTest::newRow("one blank") << " " << false;
    QTest::newRow("blanks only") << "   " << true;
    QTest::newRow("abc") << "abc" << false;
    QTest::newRow("12abc") << "12abc" << false;
    QTest::newRow("two numbers") << "1 2x" << true;
    QTest::newRow("comma") << "1,5" << true;
}

void TestCommands::addressRefusals() {
    QFETCH(QString, address);
    QFETCH(bool, sixteenBit);
    const Outcome reads = commands::readRegister(address, sixteenBit);
    // The value 1 is valid in decimal at both widths, so a refusal can come only from the address.
    // Reads and writes must refuse the same addresses in the same way.
    const Outcome writes = commands::writeRegister(address, u"1", sixteenBit, true);
    for (const Outcome& o : {reads, writes}) {
        QVERIFY(o.refusal);
        QCOMPARE(o.refusal->kind, RefusalKind::NoAddress);
        QCOMPARE(o.refusal->focus, std::optional<Field>(Field::RegisterAddress));
        QVERIFY(!o.request);
    }
}

// ---- register writes
// -----------------------------------------------------------------------------

void TestCommands::writeRegister_data() {
    // The field is what follows the register numbers in the command. Bytes go out lowest first,
    // two hex digits each: 1000 is 03E8 and is sent as E803, or as E8030000 in 32 bits. Negative
    // values go out in two's complement, so -2 is FFFE and is sent as FEFF.
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("sixteenBit");
    QTest::addColumn<bool>("decimal");
    QTest::addColumn<QString>("field");

    // Worked examples at DT100.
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
    QTest::newRow("32768 dec 32") << "32768" << false << true << "00800000";
    QTest::newRow("2147483647 dec 32") << "2147483647" << false << true << "FFFFFF7F";
    QTest::newRow("-2147483648 dec 32") << "-2147483648" << false << true << "00000080";
    QTest::newRow("7FFF hex 16") << "7FFF" << true << false << "FF7F";
    QTest::newRow("8000 hex 16") << "8000" << true << false << "0080";
    // In 16-bit hex an eight-digit value whose upper half is FFFF passes, and only its lower half
    // is sent. It is not a plain cut to four digits, since valueRefusals_data has 10000 and F0000
    // refused.
    QTest::newRow("FFFFFFFF hex 16 sends FFFF") << "FFFFFFFF" << true << false << "FFFF";
    QTest::newRow("FFFF0000 hex 16 sends 0000") << "FFFF0000" << true << false << "0000";
    QTest::newRow("FFFFFFFF hex 32") << "FFFFFFFF" << false << false << "FFFFFFFF";
    QTest::newRow("80000000 hex 32") << "80000000" << false << false << "00000080";
    // Leading zeros don't count towards the eight digits. With a 1 in front instead of the 0 the
    // value is refused as out of range.
    QTest::newRow("nine digits, eight significant") << "0FFFFFFFF" << false << false << "FFFFFFFF";

    // Rounding, reading and empty values.
    QTest::newRow("2.5 writes 2") << "2.5" << true << true << "0200";
    QTest::newRow("3.5 writes 4") << "3.5" << true << true << "0400";
    // Decimal text loses its blanks, tabs and line feeds even between digits, so this reads as 10,
    // or 000A, sent as 0A00. A CR is not dropped: it makes the value invalid.
    QTest::newRow("dec blanks dropped") << " 1 0" << true << true << "0A00";
    QTest::newRow("tab in dec dropped") << "\t12" << true << true << "0C00";
    QTest::newRow("LF in dec dropped") << "1\n2" << false << true << "0C000000";
    QTest::newRow("exponent") << "1E3" << true << true << "E803";
    QTest::newRow("full-width digits") << QStringLiteral("１２３") << true << true << "7B00";
    QTest::newRow("full-width minus") << QStringLiteral("－５") << true << true << "FBFF";
    QTest::newRow("full-width point, halves to even")
        << QStringLiteral("２．５") << true << true << "0200";
    QTest::newRow("full-width hex digit") << QStringLiteral("Ｆ") << true << false << "0F00";
    QTest::newRow("lower-case hex sent upper case") << "ff" << true << false << "FF00";
    // Four different bytes show the order in full: ABCDEF12 goes out as 12, EF, CD, AB.
    QTest::newRow("mixed-case hex 32") << "aBcDeF12" << false << false << "12EFCDAB";
}

void TestCommands::writeRegister() {
    QFETCH(QString, value);
    QFETCH(bool, sixteenBit);
    QFETCH(bool, decimal);
    QFETCH(QString, field);
    const QString head =
        sixteenBit ? QStringLiteral("%01#WDD0010000100") : QStringLiteral("%01#WDD0010000101");
    const Outcome o = commands::writeRegister(u"100", value, sixteenBit, decimal);
    QVERIFY(!o.refusal);
    QVERIFY(o.request);
    QCOMPARE(o.request->kind, RequestKind::WriteRegister);
    QCOMPARE(o.request->message.text, head + field);
    QCOMPARE(o.request->message.replyCode, QStringLiteral("WD"));
    QCOMPARE(o.request->message.replyLength, 9);
    QCOMPARE(o.request->subject, QStringLiteral("DT100"));
}

void TestCommands::valueRefusals_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("sixteenBit");
    QTest::addColumn<bool>("decimal");
    QTest::addColumn<commands::RefusalKind>("kind");

    QTest::newRow("32768 dec 16") << "32768" << true << true << RefusalKind::OutOfRange;
    QTest::newRow("32767.5 dec 16") << "32767.5" << true << true << RefusalKind::OutOfRange;
    // Rounded first, this would be 32767 and pass. The limit is applied to the number as typed,
    // and the same order refuses -32768.5 further down, which would round to -32768.
    QTest::newRow("32767.4 dec 16, tested before rounding")
        << "32767.4" << true << true << RefusalKind::OutOfRange;
    QTest::newRow("2147483648 dec 32") << "2147483648" << false << true << RefusalKind::OutOfRange;
    QTest::newRow("-2147483649 dec 32")
        << "-2147483649" << false << true << RefusalKind::OutOfRange;
    QTest::newRow("-2147483649 dec 16") << "-2147483649" << true << true << RefusalKind::OutOfRange;
    // A number too large to hold is still a number, so it is out of range rather than invalid. The
    // same text as a register address gives NoAddress.
    QTest::newRow("overflowing exponent") << "1E999" << false << true << RefusalKind::OutOfRange;
    QTest::newRow("overflowing negative exponent")
        << "-1E999" << false << true << RefusalKind::OutOfRange;
    QTest::newRow("10000 hex 16") << "10000" << true << false << RefusalKind::OutOfRange;
    QTest::newRow("F0000 hex 16") << "F0000" << true << false << RefusalKind::OutOfRange;
    QTest::newRow("nine significant hex digits 32")
        << "1FFFFFFFF" << false << false << RefusalKind::OutOfRange;
    QTest::newRow("nine significant hex digits 16")
        << "100000000" << true << false << RefusalKind::OutOfRange;
    // Hex text may hold hex digits alone. Blanks and signs, which decimal text may have, and the
    // &H that an address may have are all invalid here, not dropped.
    QTest::newRow("G1 hex") << "G1" << true << false << RefusalKind::InvalidValue;
    QTest::newRow("blank in hex") << "F F" << true << false << RefusalKind::InvalidValue;
    QTest::newRow("sign in hex") << "-1" << false << false << RefusalKind::InvalidValue;
    QTest::newRow("&H in hex") << "&H1" << true << false << RefusalKind::InvalidValue;
    QTest::newRow("CR in hex") << "12\r" << true << false << RefusalKind::InvalidValue;
    QTest::newRow("LF in hex") << "\n12" << false << false << RefusalKind::InvalidValue;
    QTest::newRow("CR in dec") << "12\r" << true << true << RefusalKind::InvalidValue;
    // Built from a QChar so that the string holds one NUL character. A plain "\0" literal would
    // make an empty string and test the same case as the empty row.
    QTest::newRow("NUL in dec") << QString(QChar(0)) << true << true << RefusalKind::InvalidValue;
    QTest::newRow("-32769 dec 16 is below the minimum")
        << "-32769" << true << true << RefusalKind::OutOfRange;
    QTest::newRow("-2147483648.5 dec 32 is below the minimum")
        << "-2147483648.5" << false << true << RefusalKind::OutOfRange;
    QTest::newRow("-32768.5 dec 16 is below the minimum")
        << "-32768.5" << true << true << RefusalKind::OutOfRange;
    QTest::newRow("dec text without number") << "abc" << true << true << RefusalKind::InvalidValue;
    QTest::newRow("dec 12ab") << "12ab" << true << true << RefusalKind::InvalidValue;
    QTest::newRow("dec comma") << "1,5" << true << true << RefusalKind::InvalidValue;
    QTest::newRow("dec two signs") << "--1" << false << true << RefusalKind::InvalidValue;
    // Empty text is refused at both widths in hex and in decimal; it is never taken as zero, which
    // would overwrite the register.
    QTest::newRow("empty dec 16") << "" << true << true << RefusalKind::InvalidValue;
    QTest::newRow("blanks only dec 32") << "   " << false << true << RefusalKind::InvalidValue;
    QTest::newRow("empty hex 16") << "" << true << false << RefusalKind::InvalidValue;
    QTest::newRow("empty hex 32") << "" << false << false << RefusalKind::InvalidValue;
}

void TestCommands::valueRefusals() {
    QFETCH(QString, value);
    QFETCH(bool, sixteenBit);
    QFETCH(bool, decimal);
    QFETCH(commands::RefusalKind, kind);
    // Address 7 is valid at both widths, so the refusal is about the value.
    const Outcome o = commands::writeRegister(u"7", value, sixteenBit, decimal);
    QVERIFY(o.refusal);
    QCOMPARE(o.refusal->kind, kind);
    // A value out of range leaves the focus; one that is no number puts it on the value box.
    QCOMPARE(o.refusal->focus, kind == RefusalKind::OutOfRange
                                   ? std::optional<Field>()
                                   : std::optional<Field>(Field::RegisterValue));
    QVERIFY(!o.request);
}

void TestCommands::writeRequestsAlwaysWellFormed() {
    static const QRegularExpression field16(QStringLiteral("^%01#WDD0001200012[0-9A-F]{4}$"));
    static const QRegularExpression field32(QStringLiteral("^%01#WDD0001200013[0-9A-F]{8}$"));
    QRandomGenerator rng(42);
    for (int i = 0; i < 40000; ++i) {
        const QString value = randomText(rng, 10);
        const bool sixteenBit = rng.bounded(2) == 0;
        const bool decimal = rng.bounded(2) == 0;
        const Outcome o = commands::writeRegister(u"12", value, sixteenBit, decimal);
        QVERIFY(o.request.has_value() != o.refusal.has_value());
        if (o.request) {
            const QRegularExpression& re = sixteenBit ? field16 : field32;
            QVERIFY2(re.match(o.request->message.text).hasMatch(),
                     qPrintable(o.request->message.text));
        }
    }
}

// ---- round trip: what a read shows, written back, writes the same data
// ----------------------------------------------------------------------------------

void TestCommands::roundTrip_data() {
    // The fields are in wire order, lowest byte first. FFFF0000 is thus 65535 and 0000FFFF is
    // -65536, a pair that would change places if the two registers were swapped. In 78563412, the
    // value 12345678 in hex, no two bytes are alike, so any wrong order shows.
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
    const QString head =
        sixteenBit ? QStringLiteral("%01#WDD0000200002") : QStringLiteral("%01#WDD0000200003");
    const QString shown = protocol::readValueText(readReply(field), sixteenBit, hex);
    const Outcome o = commands::writeRegister(u"2", shown, sixteenBit, !hex);
    QVERIFY2(o.request, qPrintable(shown));
    QCOMPARE(o.request->message.text, head + field);
}

void TestCommands::roundTripEvery16BitValue() {
    for (bool hex : {false, true}) {
        for (int v = 0; v <= 0xFFFF; ++v) {
            const QString h = QStringLiteral("%1").arg(v, 4, 16, QChar(u'0')).toUpper();
            const QString field = h.right(2) + h.left(2);
            const QString shown = protocol::readValueText(readReply(field), true, hex);
            const Outcome o = commands::writeRegister(u"2", shown, true, !hex);
            QVERIFY2(o.request, qPrintable(shown));
            QVERIFY2(o.request->message.text.endsWith(field),
                     qPrintable(field + QStringLiteral(" ") + shown));
        }
    }
}

// Starts the tests without an application object, so code called from here can't rely on an event
// loop or on a running QCoreApplication.
QTEST_APPLESS_MAIN(TestCommands)
#include "test_commands.moc"
