// Every command the panel sends, built by its builder and answered by the virtual FP0: the reply
// that comes back must be as long as the builder says, echo its code and pass the reply check.

#include "protocol/builders.h"
#include "protocol/frame.h"
#include "protocol/reply.h"
#include "sim/responder.h"

#include <QTest>

using protocol::Message;

// QTest needs the meta-type to carry a whole Message in a table column, so a row can hold the
// builder's result with its text, reply code, reply length and kind of data together.
Q_DECLARE_METATYPE(protocol::Message)

class TestBuilders : public QObject {
    Q_OBJECT
private slots:
    void replyLengths_data();
    void replyLengths();
    void replyOfTheRealPlc_data();
    void replyOfTheRealPlc();
    void commandTexts_data();
    void commandTexts();
};

// The rows hold no expected values. The Message itself says what reply to expect, so a builder
// whose text and promised reply disagree fails in the test body.
void TestBuilders::replyOfTheRealPlc_data() {
    QTest::addColumn<Message>("command");
    QTest::newRow("RD D, one register") << protocol::readRegisters(100, 100);
    QTest::newRow("RD D, two registers") << protocol::readRegisters(100, 101);
    QTest::newRow("RD D, the DT poll") << protocol::readRegisters(0, 4);
    QTest::newRow("WD D, one register") << protocol::writeRegisters(7, 7, u"03E8");
    QTest::newRow("WD D, two registers") << protocol::writeRegisters(7, 8, u"FFFFFFFE");
    QTest::newRow("RC P, one contact") << protocol::readContacts({QStringLiteral("X0001")});
    QTest::newRow("RC P, eight relays") << protocol::readContacts(
        {QStringLiteral("R0000"), QStringLiteral("R0001"), QStringLiteral("R0002"),
         QStringLiteral("R0003"), QStringLiteral("R0004"), QStringLiteral("R0005"),
         QStringLiteral("R0006"), QStringLiteral("R0007")});
    QTest::newRow("RC C, one word of X") << protocol::readContactWords(u'X', 0, 0);
    QTest::newRow("RC C, two words of Y") << protocol::readContactWords(u'Y', 0, 1);
    QTest::newRow("WC S, set") << protocol::writeContact(u"Y0003", true);
    QTest::newRow("WC S, reset") << protocol::writeContact(u"R001F", false);
    QTest::newRow("RM, RUN") << protocol::setMode(true);
    QTest::newRow("RM, PROG") << protocol::setMode(false);
    QTest::newRow("RT") << protocol::readStatus();
    // Adds a row for each fixed poll, named by its index, so a poll added under kFixedPolls is
    // tested without a new line here.
    for (int step = 0; step < protocol::kFixedPolls; ++step) {
        QTest::addRow("poll %d", step) << protocol::polls()[static_cast<size_t>(step)];
    }
}

// Sends the command the whole way round: text, frame, wire bytes, simulated answer, then the reply
// check used on received text. The memory is new for each row, so a write in one row cannot affect
// a later read.
void TestBuilders::replyOfTheRealPlc() {
    QFETCH(Message, command);
    sim::Memory memory;
    const QByteArray frame = protocol::toWire(protocol::frame(command.text));
    const std::string answer = sim::respond(frame.toStdString(), memory);
    const QString reply = QString::fromStdString(answer);
    // The length test comes first because reply[3] needs at least four characters. A $ there marks
    // a normal reply and a ! an error reply; the whole reply is printed on failure, which shows
    // the error code.
    QVERIFY2(reply.size() > 3 && reply[3] == u'$', qPrintable(reply));
    QCOMPARE(reply.size(), command.replyLength);
    // In %01$RC the sign, the two station digits and the $ take places 0 to 3, so the echoed code
    // is at 4 and 5.
    QCOMPARE(reply.mid(4, 2), command.replyCode);
    const auto accepted =
        protocol::acceptReply(reply, command.replyCode, command.replyLength, command.replyData);
    QVERIFY(accepted);
    // acceptReply also accepts a well-formed error reply, so being accepted does not yet mean that
    // the command worked.
    QVERIFY(!accepted->errorCode);
}

// The texts here stop before the check code and the carriage return, which protocol::frame adds
// later.
void TestBuilders::commandTexts_data() {
    QTest::addColumn<Message>("command");
    QTest::addColumn<QString>("text");
    // After the area letter come the first and last register, five digits each. The range includes
    // both ends: 00100 to 00100 is one register, and 00100 to 00101 in the next row is two.
    QTest::newRow("read 16") << protocol::readRegisters(100, 100) << "%01#RDD0010000100";
    QTest::newRow("read 32") << protocol::readRegisters(100, 101) << "%01#RDD0010000101";
    // The value is given highest digit first, as a person writes it, and goes out with the two
    // bytes of the word swapped: 03E8 becomes E803.
    QTest::newRow("write 16, least significant byte first")
        << protocol::writeRegisters(100, 100, u"03E8") << "%01#WDD0010000100E803";
    // The 32-bit value splits into FFFF and FFFE. The low word FFFE goes to register 100 first, as
    // FEFF, and then FFFF to register 101.
    QTest::newRow("write 32, low word first")
        << protocol::writeRegisters(100, 101, u"FFFFFFFE") << "%01#WDD0010000101FEFFFFFF";
    QTest::newRow("query") << protocol::readContacts({QStringLiteral("R0000")}) << "%01#RCP1R0000";
    QTest::newRow("set") << protocol::writeContact(u"X001F", true) << "%01#WCSX001F1";
    QTest::newRow("reset") << protocol::writeContact(u"Y0000", false) << "%01#WCSY00000";
    QTest::newRow("RUN") << protocol::setMode(true) << "%01#RMR";
    QTest::newRow("PROG") << protocol::setMode(false) << "%01#RMP";
    QTest::newRow("DT poll") << protocol::polls()[0] << "%01#RDD0000000004";
    // The digit after RCP is the number of contacts, and it must agree with the addresses that
    // follow, here eight.
    QTest::newRow("R poll") << protocol::polls()[1]
                            << "%01#RCP8R0000R0001R0002R0003R0004R0005R0006R0007";
    QTest::newRow("X poll") << protocol::polls()[2] << "%01#RCCX00000000";
    QTest::newRow("Y poll") << protocol::polls()[3] << "%01#RCCY00000000";
    QTest::newRow("status poll") << protocol::polls()[4] << "%01#RT";
    // The station is an optional last argument and is 1 where it is left out. It is written with
    // two digits, so station 7 below gives %07.
    QTest::newRow("RUN to station 42") << protocol::setMode(true, 42) << "%42#RMR";
    QTest::newRow("write to station 99")
        << protocol::writeRegisters(0, 0, u"0001", 99) << "%99#WDD00000000000100";
    QTest::newRow("DT poll to station 7") << protocol::polls(7)[0] << "%07#RDD0000000004";
    QTest::newRow("status poll to station 10") << protocol::polls(10)[4] << "%10#RT";
    // The other areas' frames.
    QTest::newRow("RD L") << protocol::readData(u'L', 0, 1) << "%01#RDL0000000001";
    QTest::newRow("RD F") << protocol::readData(u'F', 32764, 32765) << "%01#RDF3276432765";
    QTest::newRow("WD F") << protocol::writeData(u'F', 7, 7, u"1234") << "%01#WDF00007000073412";
    // The RS, RK, WS and WK commands number their values with four digits, where RD and WD use
    // five.
    QTest::newRow("RS") << protocol::readSetValues(0, 3) << "%01#RS00000003";
    QTest::newRow("RK") << protocol::readElapsedValues(100, 100) << "%01#RK01000100";
    QTest::newRow("WS") << protocol::writeSetValues(3, 3, u"03E8") << "%01#WS00030003E803";
    // The last four digits belong to the first value: 0002 goes to number 0 as 0200, and 0001 to
    // number 1 as 0100.
    QTest::newRow("WK, two") << protocol::writeElapsedValues(0, 1, u"00010002")
                             << "%01#WK0000000102000100";
    QTest::newRow("RCC L") << protocol::readContactWords(u'L', 2, 4) << "%01#RCCL00020004";
    QTest::newRow("WCC R") << protocol::writeContactWords(u'R', 3, 3, u"8001")
                           << "%01#WCCR000300030180";
    // T and C numbers are written as four decimal digits. An L number is split into a decimal word
    // and a hex bit: 0x2A is 42, word 2 and bit A, so L002A.
    QTest::newRow("RCP of T, C and L")
        << protocol::readContacts({protocol::contactAddress(u'T', 3),
                                   protocol::contactAddress(u'C', 101),
                                   protocol::contactAddress(u'L', 0x2A)})
        << "%01#RCP3T0003C0101L002A";
    // 901 * 16 + 3 is word 901, bit 3, written L9013; the 1 after it is the state to set. Plain
    // hex would print another address, so this row guards the decimal word part.
    QTest::newRow("WCS L") << protocol::writeContact(protocol::contactAddress(u'L', 901 * 16 + 3),
                                                     true)
                           << "%01#WCSL90131";
}

void TestBuilders::commandTexts() {
    QFETCH(Message, command);
    QFETCH(QString, text);
    QCOMPARE(command.text, text);
}

// What each read's normal reply carries, and what an exchange costs (the plan's cost model).
void TestBuilders::replyLengths_data() {
    // The exchange column counts the characters of both directions, the framed command plus its
    // reply, with check codes and carriage returns.
    QTest::addColumn<Message>("command");
    QTest::addColumn<int>("replyLength");
    QTest::addColumn<int>("exchange");
    // The reply is 6 characters of head, 24 words of 4 digits and 3 for the check code and
    // carriage return: 105. The command is 17 characters and the same 3, so the exchange is 125.
    QTest::newRow("RD, 24 words") << protocol::readData(u'D', 100, 123) << 105 << 125;
    QTest::newRow("RCC, one word") << protocol::readContactWords(u'R', 1, 1) << 13 << 32;
    QTest::newRow("RS, two values") << protocol::readSetValues(0, 1) << 17 << 34;
    QTest::newRow("RK, one value") << protocol::readElapsedValues(5, 5) << 13 << 30;
    // Eight contacts cost 51 characters to ask for, five for each address, and 17 to answer. The
    // word read two rows up brings 16 contacts for 32 characters.
    QTest::newRow("RCP, eight") << protocol::polls()[1] << 17 << 68;
    QTest::newRow("WS") << protocol::writeSetValues(0, 0, u"0001") << 9 << 30;
}

void TestBuilders::replyLengths() {
    QFETCH(Message, command);
    QFETCH(int, replyLength);
    QFETCH(int, exchange);
    QCOMPARE(command.replyLength, replyLength);
    QCOMPARE(protocol::exchangeCharacters(command), exchange);
}

QTEST_APPLESS_MAIN(TestBuilders)
#include "test_builders.moc"
