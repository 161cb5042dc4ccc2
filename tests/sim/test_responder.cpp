// The responder against literal frames: every command with its normal reply, every error code
// with a frame that provokes it. Check codes here were worked out by hand, not by the code.

#include "sim/memory.h"
#include "sim/responder.h"

#include <QTest>

using namespace sim;

namespace {

// Known contents, so that reads show where each bit and byte goes.
Memory filledMemory(Model model = Model::C16) {
    Memory m(model);
    m.setWord(Area::X, 0, 0x0005);  // X0, X2
    m.setWord(Area::X, 1, 0x8000);  // X1F
    m.setWord(Area::Y, 0, 0x0102);  // Y1, Y8
    m.setWord(Area::R, 0, 0x0081);  // R0, R7
    m.setWord(Area::R, 62, 0x8000); // R62F, the last relay
    m.setDt(0, 1000);
    m.setDt(1, 0xFFFF);
    m.setDt(4, 0x1234);
    m.setDt(m.dtWords() - 1, 7);
    return m;
}

const QByteArray kError40 = "%01!4001\r";
const QByteArray kError41 = "%01!4100\r";
const QByteArray kError42 = "%01!4203\r";
const QByteArray kError60 = "%01!6003\r";
const QByteArray kError61 = "%01!6102\r";

QByteArray respondTo(const QByteArray& frame, Memory& memory, int station = 1) {
    return QByteArray::fromStdString(
        respond(frame.toStdString(), memory, ResponderOptions{station}));
}

} // namespace

class TestResponder : public QObject {
    Q_OBJECT
private slots:
    void checkCode_data();
    void checkCode();
    void reply_data();
    void reply();
    void frameLengthLimit();
    void writes_data();
    void writes();
    void failedWriteChangesNothing_data();
    void failedWriteChangesNothing();
    void modeChange();
    void crIsOptional();
};

void TestResponder::checkCode_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("code");
    QTest::newRow("status") << QByteArray("%01#RT") << QByteArray("01");
    QTest::newRow("one hex digit, padded") << QByteArray("%01#RCCY00000000") << QByteArray("0C");
    QTest::newRow("DT poll") << QByteArray("%01#RDD0000000004") << QByteArray("51");
    QTest::newRow("high bit, upper case") << QByteArray("\xFA") << QByteArray("FA");
    QTest::newRow("empty") << QByteArray() << QByteArray("00");
}

void TestResponder::checkCode() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, code);
    QCOMPARE(QByteArray::fromStdString(sim::checkCode(text.toStdString())), code);
}

void TestResponder::reply_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("station");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("reply");

    auto row = [](const char* name, const QByteArray& frame, const QByteArray& reply,
                  const char* model = "C16", int station = 1) {
        QTest::newRow(name) << QString::fromLatin1(model) << station << frame << reply;
    };

    // Normal replies.
    row("RT C16 remote RUN", "%01#RT01\r", "%01$RT402303810000000009\r");
    row("RT C32", "%01#RT01\r", "%01$RT41230581000000000E\r", "C32");
    row("RT T32", "%01#RT01\r", "%01$RT422310810000000009\r", "T32");
    row("RCS X0 on", "%01#RCSX00001D\r", "%01$RC120\r");
    row("RCS X1 off", "%01#RCSX00011C\r", "%01$RC021\r");
    row("RCS X1F: word 1, bit F", "%01#RCSX001F6A\r", "%01$RC120\r");
    row("RCS Y8", "%01#RCSY000814\r", "%01$RC120\r");
    row("RCS R7", "%01#RCSR000710\r", "%01$RC120\r");
    row("RCS R62F, last relay", "%01#RCSR062F65\r", "%01$RC120\r");
    row("RCS XCF, last input", "%01#RCSX012F68\r", "%01$RC021\r");
    row("RCP8 R0-R7", "%01#RCP8R0000R0001R0002R0003R0004R0005R0006R00077E\r", "%01$RC1000000111\r");
    row("RCP3 mixed areas", "%01#RCP3X0000Y0001R000720\r", "%01$RC11120\r");
    row("RCP1", "%01#RCP1X00022D\r", "%01$RC120\r");
    row("RCC X two words, low byte first", "%01#RCCX000000010C\r", "%01$RC050000801C\r");
    row("RCC Y", "%01#RCCY000000000C\r", "%01$RC020112\r");
    row("RCC last relay word", "%01#RCCR0062006207\r", "%01$RC008019\r");
    row("RD DT0-DT4", "%01#RDD000000000451\r", "%01$RDE803FFFF0000000034126C\r");
    row("RD last DT of C16", "%01#RDD016590165955\r", "%01$RD070011\r");
    row("RD last DT of C32", "%01#RDD0614306143**\r", "%01$RD0700**\r", "C32");
    row("RMP", "%01#RMP48\r", "%01$RM1F\r");
    row("RMR", "%01#RMR4A\r", "%01$RM1F\r");
    row("WCS", "%01#WCSY0000128\r", "%01$WC14\r");
    row("WCP", "%01#WCP2Y00011R001007B\r", "%01$WC14\r");
    row("WCC", "%01#WCCR00010002E80301007E\r", "%01$WC14\r");
    row("WD", "%01#WDD0000100002E80301002C\r", "%01$WD13\r");
    row("** skips the check", "%01#RT**\r", "%01$RT402303810000000009\r");
    row("EE is answered as EE", "%EE#RT00\r", "%EE$RT402303810000000008\r");
    row("station 05", "%05#RT05\r", "%05$RT40230381000000000D\r", "C16", 5);
    row("EE answered as EE by station 05", "%EE#RT00\r", "%EE$RT402303810000000008\r", "C16", 5);
    // Pairs of '0' cancel out in the check code.
    row("27 words fill one reply", "%01#RDD0000000026**\r",
        "%01$RDE803FFFF000000003412" + QByteArray(22 * 4, '0') + "6C\r");
    row("RCC 27 relay words", "%01#RCCR00000026**\r",
        "%01$RC8100" + QByteArray(26 * 4, '0') + "18\r");

    // No reply at all.
    row("another station", "%02#RT02\r", "");
    row("our station, other number set", "%01#RT01\r", "", "C16", 5);
    row("station not decimal", "%0A#RT**\r", "");
    row("another station, bad check", "%02#RTZZ\r", "");
    row("another station, too long", "%02#" + QByteArray(200, 'A') + "**\r", "");

    // 40: check code.
    row("wrong check code", "%01#RT00\r", kError40);
    row("check code in lower case", "%01#RCCY000000000c\r", kError40);
    row("no check code", "%01#RT\r", kError40);

    // 41: format.
    row("no #", "%01$RT06\r", kError41);
    row("no command", "%01#**\r", kError41);
    row("frame too short", "%01\r", kError41);
    row("RCS address short", "%01#RCSX000**\r", kError41);
    row("RCS address long", "%01#RCSX00000**\r", kError41);
    row("RC without kind", "%01#RC**\r", kError41);
    row("RCP fewer items than n", "%01#RCP2X0000**\r", kError41);
    row("RCC end missing", "%01#RCCX0000**\r", kError41);
    row("RD short", "%01#RDD00000**\r", kError41);
    row("RD without area", "%01#RD**\r", kError41);
    row("WD data short", "%01#WDD0000000001E803**\r", kError41);
    row("WD data long", "%01#WDD0000000000E80300**\r", kError41);
    row("WCC data short", "%01#WCCY00000001E803**\r", kError41);
    row("WCS value missing", "%01#WCSY0000**\r", kError41);
    row("WCP item short", "%01#WCP1Y0000**\r", kError41);
    row("RT with data", "%01#RTX**\r", kError41);
    row("RM without mode", "%01#RM**\r", kError41);

    // 42: not supported.
    row("unknown command", "%01#XX**\r", kError42);
    row("command in lower case", "%01#rt**\r", kError42);
    row("unknown contact command", "%01#RCX**\r", kError42);
    row("contact area T", "%01#RCST0000**\r", kError42);
    row("contact area lower case", "%01#RCSx0000**\r", kError42);
    row("RCP item with area L", "%01#RCP2X0000L0000**\r", kError42);
    row("RCC area C", "%01#RCCC00000000**\r", kError42);
    row("data area F", "%01#RDF0000000000**\r", kError42);
    row("data area lower case", "%01#RDd0000000000**\r", kError42);
    row("WD data area L", "%01#WDL0000000000E803**\r", kError42);

    // 60: parameter.
    row("RCP no contacts", "%01#RCP0**\r", kError60);
    row("RCP nine contacts", "%01#RCP9**\r", kError60);
    row("WCP no contacts", "%01#WCP0**\r", kError60);
    row("RM unknown mode", "%01#RMX**\r", kError60);
    row("RD 28 words do not fit one reply", "%01#RDD0000000027**\r", kError60);
    row("RCC 28 words do not fit one reply", "%01#RCCR00000027**\r", kError60);

    // 61: data.
    row("bit in lower case hex", "%01#RCSX000a**\r", kError61);
    row("word not decimal", "%01#RCSX0A00**\r", kError61);
    row("X word 13 beyond WX12", "%01#RCSX0130**\r", kError61);
    row("R word 63 beyond WR62", "%01#RCSR0630**\r", kError61);
    row("RCP second item out of range", "%01#RCP2X0000Y0130**\r", kError61);
    row("RCC start after end", "%01#RCCX00010000**\r", kError61);
    row("RCC end beyond WY12", "%01#RCCY00000013**\r", kError61);
    row("RD start after end", "%01#RDD0000500004**\r", kError61);
    row("RD beyond DT1659 of C16", "%01#RDD0166001660**\r", kError61);
    row("RD range runs past the end", "%01#RDD0165801660**\r", kError61);
    row("RD beyond DT6143 of C32", "%01#RDD0614406144**\r", kError61, "C32");
    row("RD address not decimal", "%01#RDD000A000000**\r", kError61);
    row("WD data in lower case", "%01#WDD0000000000e803**\r", kError61);
    row("WD data not hex", "%01#WDD0000000000G803**\r", kError61);
    row("WCS value 2", "%01#WCSY00002**\r", kError61);
    row("WCC data in lower case", "%01#WCCY00000000abcd**\r", kError61);
    row("WCP value 2", "%01#WCP1Y00002**\r", kError61);
}

void TestResponder::reply() {
    QFETCH(QString, model);
    QFETCH(int, station);
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, reply);
    Memory memory = filledMemory(*modelByName(model.toStdString()));
    if (model == QLatin1String("C32")) {
        memory.setDt(6143, 7);
    }
    QByteArray expected = reply;
    if (station != 1 && expected.startsWith("%01")) {
        expected.replace(1, 2, QByteArray::number(station).rightJustified(2, '0'));
    }
    // Rows that end in ** take the reply's real check code from the responder's own rule: the
    // point of those rows is the data, not the arithmetic.
    if (expected.endsWith("**\r")) {
        const QByteArray body = expected.left(expected.size() - 3);
        expected = body + QByteArray::fromStdString(sim::checkCode(body.toStdString())) + '\r';
    }
    QCOMPARE(respondTo(frame, memory, station), expected);
}

void TestResponder::frameLengthLimit() {
    // Pad an unknown command so that only the length decides between 42 and 41.
    Memory memory;
    const QByteArray head = "%01#ZZ";
    const QByteArray at118 = head + QByteArray(118 - head.size() - 3, 'A') + "**\r";
    const QByteArray at119 = head + QByteArray(119 - head.size() - 3, 'A') + "**\r";
    QCOMPARE(at118.size(), 118);
    QCOMPARE(respondTo(at118, memory), kError42);
    QCOMPARE(respondTo(at119, memory), kError41);
    QCOMPARE(respondTo(head + QByteArray(2000, 'A') + "**\r", memory), kError41);
}

void TestResponder::writes_data() {
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("WCS sets Y0") << QByteArray("%01#WCSY0000128\r")
                                 << QByteArray("%01#RCCY000000000C\r")
                                 << QByteArray("%01$RC030113\r");
    QTest::newRow("WCS clears R0") << QByteArray("%01#WCSR0000022\r")
                                   << QByteArray("%01#RCSR0000**\r") << QByteArray("%01$RC021\r");
    QTest::newRow("WCS to X holds until the next input refresh")
        << QByteArray("%01#WCSX00011**\r") << QByteArray("%01#RCSX0001**\r")
        << QByteArray("%01$RC120\r");
    QTest::newRow("WCP sets Y1, clears R10, R0 stays")
        << QByteArray("%01#WCP2Y00011R001007B\r") << QByteArray("%01#RCP3Y0001R0010R0000**\r")
        << QByteArray("%01$RC101**\r");
    QTest::newRow("WCC writes R1-R2 words")
        << QByteArray("%01#WCCR00010002E80301007E\r") << QByteArray("%01#RCCR00000002**\r")
        << QByteArray("%01$RC8100E8030100**\r");
    QTest::newRow("WD DT1-DT2, low byte first")
        << QByteArray("%01#WDD0000100002E80301002C\r") << QByteArray("%01#RDD0000000002**\r")
        << QByteArray("%01$RDE803E8030100**\r");
    QTest::newRow("WD 32-bit pair, low word first")
        << QByteArray("%01#WDD0001000011A0860100**\r") << QByteArray("%01#RDD0001000011**\r")
        << QByteArray("%01$RDA0860100**\r");
}

void TestResponder::writes() {
    QFETCH(QByteArray, write);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, reply);
    Memory memory = filledMemory();
    QVERIFY(respondTo(write, memory).startsWith("%01$W"));
    QByteArray expected = reply;
    if (expected.endsWith("**\r")) {
        const QByteArray body = expected.left(expected.size() - 3);
        expected = body + QByteArray::fromStdString(sim::checkCode(body.toStdString())) + '\r';
    }
    QCOMPARE(respondTo(read, memory), expected);
}

void TestResponder::failedWriteChangesNothing_data() {
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<QByteArray>("reply");
    QTest::newRow("WCP, second item bad") << QByteArray("%01#WCP2Y00011Y01301**\r") << kError61;
    QTest::newRow("WCC, bad digit in the second word")
        << QByteArray("%01#WCCY00000001FFFFFFFG**\r") << kError61;
    QTest::newRow("WD, bad check code") << QByteArray("%01#WDD0000000000FFFF00\r") << kError40;
    QTest::newRow("WD, short data") << QByteArray("%01#WDD0000000001FFFF**\r") << kError41;
}

void TestResponder::failedWriteChangesNothing() {
    QFETCH(QByteArray, write);
    QFETCH(QByteArray, reply);
    Memory memory = filledMemory();
    const Memory before = memory;
    QCOMPARE(respondTo(write, memory), reply);
    for (int w = 0; w < kIoWords; ++w) {
        QCOMPARE(memory.word(Area::Y, w), before.word(Area::Y, w));
    }
    QCOMPARE(memory.dt(0), before.dt(0));
    QCOMPARE(memory.dt(1), before.dt(1));
}

void TestResponder::modeChange() {
    Memory memory = filledMemory();
    QCOMPARE(respondTo("%01#RMP48\r", memory), QByteArray("%01$RM1F\r"));
    // PROG: remote, RUN bit clear, and the outputs are off.
    QCOMPARE(respondTo("%01#RT01\r", memory), QByteArray("%01$RT402303800000000008\r"));
    QCOMPARE(respondTo("%01#RCCY000000000C\r", memory), QByteArray("%01$RC000011\r"));
    QCOMPARE(respondTo("%01#RMR4A\r", memory), QByteArray("%01$RM1F\r"));
    QCOMPARE(respondTo("%01#RT01\r", memory), QByteArray("%01$RT402303810000000009\r"));
}

void TestResponder::crIsOptional() {
    Memory memory;
    QCOMPARE(respondTo("%01#RT01", memory), QByteArray("%01$RT402303810000000009\r"));
    QCOMPARE(respondTo("", memory), QByteArray());
    QCOMPARE(respondTo("garbage\r", memory), QByteArray());
}

QTEST_APPLESS_MAIN(TestResponder)
#include "test_responder.moc"
