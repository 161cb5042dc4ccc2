// The responder against literal frames: every command with its normal reply, every error code
// with a frame that provokes it. Check codes here were worked out by hand, not by the code.

#include "sim/memory.h"
#include "sim/responder.h"

#include <QTest>

using namespace sim;

namespace {

// Known contents, so that reads show where each bit and byte goes.
Memory filledMemory(Model model = Model::C16) {
    // Words that are not set here must read as zero, because many expected replies count on it.
    // DT2 and DT3, for example, appear as 00000000 in the middle of the DT0-DT4 reply. Changing a
    // value here means working out the literal replies in reply_data() again, including their
    // check codes.
    Memory m(model);
    m.setWord(Area::X, 0, 0x0005);  // X0, X2
    m.setWord(Area::X, 1, 0x8000);  // X1F
    m.setWord(Area::Y, 0, 0x0102);  // Y1, Y8
    m.setWord(Area::R, 0, 0x0081);  // R0, R7
    m.setWord(Area::R, 62, 0x8000); // R62F, the last relay
    m.setDt(0, 1000);
    m.setDt(1, 0xFFFF);
    // The two bytes differ, so a swapped byte order shows: 0x1234 goes out low byte first, as
    // 3412. DT1 with FFFF could not show that.
    m.setDt(4, 0x1234);
    // The last register depends on the model: DT1659 on a C16, DT6143 on a C32. The rows for the
    // last DT expect this 7, sent as 0700.
    m.setDt(m.dtWords() - 1, 7);
    m.setWord(Area::L, 2, 0x0400);                    // L2A
    m.setWord(Area::L, 63, 0x8000);                   // L63F, the last link relay
    m.setWord(Area::R, 901, 0x0001);                  // R9010, a special relay
    m.setTimerCounterContact(3, true);                // T3
    m.setTimerCounterContact(m.counterStart(), true); // C100 (C1008 on a T32)
    m.setSetValue(0, 30);
    // The last set value is number 143 on a C16 and 1023 on a T32. Both rows for it expect the
    // same 3412, so the index has to come from the model.
    m.setSetValue(m.timerCounters() - 1, 0x1234);
    m.setElapsedValue(0, 12);
    m.setElapsedValue(100, 4);
    m.setReg(DataArea::LD, 0, 0x00FF);
    m.setReg(DataArea::LD, kLinkRegisters - 1, 7);
    // A C16 has no FL registers. Without this test the second call would work out its index as 0 -
    // 1 = -1.
    if (modelInfo(model).flWords > 0) {
        m.setReg(DataArea::FL, 0, 0x0102);
        m.setReg(DataArea::FL, modelInfo(model).flWords - 1, 9);
    }
    m.setDt(m.specialDtStart() + 22, 20); // DT9022, the scan time: 2 ms
    return m;
}

// Error replies of station 01: '!' in place of '$', the two-digit error code, then the check code.
// "%01!" XORs to 05 and "40" to 04, which gives the 01 at the end; "61" XORs to 07 and gives 02.
// They fit station 01 alone, since another number changes both the text and the check code.
const QByteArray kError40 = "%01!4001\r";
const QByteArray kError41 = "%01!4100\r";
const QByteArray kError42 = "%01!4203\r";
const QByteArray kError60 = "%01!6003\r";
const QByteArray kError61 = "%01!6102\r";

// Runs one frame through respond() and returns the reply, CR included, or an empty array when the
// station stays silent. The memory is taken by reference, so a write stays visible to the next
// frame sent with the same object; writes(), refusedWrites() and modeChange() depend on that.
QByteArray respondTo(const QByteArray& frame, Memory& memory, int station = 1) {
    return QByteArray::fromStdString(
        respond(frame.toStdString(), memory, ResponderOptions{station}));
}

} // namespace

// Qt Test runs the private slots as tests. A slot whose name ends in _data is not a test itself:
// it fills the table for the slot of the same name, which then runs once per row. Every test body
// builds its own Memory, so no row sees what an earlier one wrote.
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
    void refusedWrites_data();
    void refusedWrites();
    void modeChange();
    void crIsOptional();
};

// The code is the XOR of the characters before it, as two hex digits in upper case. For the status
// frame: 25^30^31^23 = 07, then ^52 ('R') = 55, then ^54 ('T') = 01.
void TestResponder::checkCode_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("code");
    QTest::newRow("status") << QByteArray("%01#RT") << QByteArray("01");
    // "%01#" gives 07 and "RCCY" gives 0B, together 0C; the eight zeros cancel in pairs. Without
    // padding this would come out as a single C.
    QTest::newRow("one hex digit, padded") << QByteArray("%01#RCCY00000000") << QByteArray("0C");
    QTest::newRow("DT poll") << QByteArray("%01#RDD0000000004") << QByteArray("51");
    // A byte above 7F is negative where char is signed. If it were widened with its sign, the
    // result would have more digits than FA.
    QTest::newRow("high bit, upper case") << QByteArray("\xFA") << QByteArray("FA");
    // With nothing to XOR, the starting value 00 is the result.
    QTest::newRow("empty") << QByteArray() << QByteArray("00");
}

void TestResponder::checkCode() {
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, code);
    // The sim:: is needed: inside this member a plain checkCode would find the test slot of the
    // same name first.
    QCOMPARE(QByteArray::fromStdString(sim::checkCode(text.toStdString())), code);
}

// In replies "%01$" XORs to 00, so the check code comes from the rest alone: for "WC" it is 57^43
// = 14, for "RM" 52^4D = 1F. This helps when a literal reply has to be worked out by hand.
void TestResponder::reply_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<int>("station");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("reply");

    // The values must be streamed in the order and with the exact types of the columns above, or
    // Qt Test stops the run. That is why the model name is turned into a QString here.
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
    // For X, Y, R and L the address is three decimal digits for the word and one hex digit for the
    // bit: 001F is word 1, bit F. The last input, XCF, is therefore written 012F, with word 12 in
    // decimal.
    row("RCS X1F: word 1, bit F", "%01#RCSX001F6A\r", "%01$RC120\r");
    row("RCS Y8", "%01#RCSY000814\r", "%01$RC120\r");
    row("RCS R7", "%01#RCSR000710\r", "%01$RC120\r");
    row("RCS R62F, last relay", "%01#RCSR062F65\r", "%01$RC120\r");
    row("RCS XCF, last input", "%01#RCSX012F68\r", "%01$RC021\r");
    // One digit per contact, in the order asked: R0 and R7 are on, which gives 10000001, and 11 is
    // the check code.
    row("RCP8 R0-R7", "%01#RCP8R0000R0001R0002R0003R0004R0005R0006R00077E\r", "%01$RC1000000111\r");
    row("RCP3 mixed areas", "%01#RCP3X0000Y0001R000720\r", "%01$RC11120\r");
    row("RCP1", "%01#RCP1X00022D\r", "%01$RC120\r");
    row("RCC X two words, low byte first", "%01#RCCX000000010C\r", "%01$RC050000801C\r");
    row("RCC Y", "%01#RCCY000000000C\r", "%01$RC020112\r");
    row("RCC last relay word", "%01#RCCR0062006207\r", "%01$RC008019\r");
    row("RD DT0-DT4", "%01#RDD000000000451\r", "%01$RDE803FFFF0000000034126C\r");
    row("RD last DT of C16", "%01#RDD016590165955\r", "%01$RD070011\r");
    row("RD last DT of C32", "%01#RDD0614306143**\r", "%01$RD0700**\r", "C32");
    // Every area of every model: the first and the last of each, and the special ones.
    row("RCS L2A", "%01#RCSL002A**\r", "%01$RC1**\r");
    row("RCS L63F, last link relay", "%01#RCSL063F**\r", "%01$RC1**\r");
    // For T and C the four digits are one decimal number, not word and bit. C0100 is contact 100,
    // while X0100 would be word 10, bit 0.
    row("RCS T3, a timer contact", "%01#RCST0003**\r", "%01$RC1**\r");
    row("RCS T0 off", "%01#RCST0000**\r", "%01$RC0**\r");
    row("RCS C100, first counter", "%01#RCSC0100**\r", "%01$RC1**\r");
    row("RCS C143, last counter", "%01#RCSC0143**\r", "%01$RC0**\r");
    row("RCS T1007, last timer of T32", "%01#RCST1007**\r", "%01$RC0**\r", "T32");
    row("RCS C1008, first counter of T32", "%01#RCSC1008**\r", "%01$RC1**\r", "T32");
    row("RCS R9010, a special relay", "%01#RCSR9010**\r", "%01$RC1**\r");
    row("RCS R903F, last special relay", "%01#RCSR903F**\r", "%01$RC0**\r");
    row("RCP6 one of each area", "%01#RCP6X0000Y0001R0007L002AT0003C0100**\r", "%01$RC111111**\r");
    row("RCC L", "%01#RCCL00020002**\r", "%01$RC0004**\r");
    // Words 900 to 903 in one range. R9010 is bit 0 of word 901, so the second group of four
    // digits is 0100 and the others are zero.
    row("RCC the special relays", "%01#RCCR09000903**\r", "%01$RC0000010000000000**\r");
    row("RD LD0", "%01#RDL0000000000**\r", "%01$RDFF00**\r");
    row("RD last LD", "%01#RDL0012700127**\r", "%01$RD0700**\r");
    row("RD FL0 of C32", "%01#RDF0000000000**\r", "%01$RD0201**\r", "C32");
    row("RD last FL of T32", "%01#RDF3276432764**\r", "%01$RD0900**\r", "T32");
    row("RD DT9022, the scan time", "%01#RDD0902209022**\r", "%01$RD1400**\r");
    row("RD DT90022, the scan time of T32", "%01#RDD9002290022**\r", "%01$RD1400**\r", "T32");
    // On a T32 the special registers start at DT90000, so DT9022 is an ordinary register there and
    // still holds zero.
    row("RD DT9022 of T32 is a plain register", "%01#RDD0902209022**\r", "%01$RD0000**\r", "T32");
    row("RS SV0-SV1", "%01#RS00000001**\r", "%01$RS1E000000**\r");
    row("RS last SV of C16", "%01#RS01430143**\r", "%01$RS3412**\r");
    row("RS last SV of T32", "%01#RS10231023**\r", "%01$RS3412**\r", "T32");
    row("RK EV0", "%01#RK00000000**\r", "%01$RK0C00**\r");
    row("RK EV100", "%01#RK01000100**\r", "%01$RK0400**\r");
    // 27 values are the most that fit: 6 characters of head, 27 * 4 = 108 of data, 2 of check code
    // and the CR make 117, within the limit of 118. With 28 it would be 121, which the rows for
    // error 60 cover. The same sum holds for RD and RCC.
    row("RS 27 values fill one reply", "%01#RS00000026**\r",
        "%01$RS1E00" + QByteArray(26 * 4, '0') + "**\r");
    row("WCS L", "%01#WCSL00001**\r", "%01$WC14\r");
    row("WD LD", "%01#WDL0000000000E803**\r", "%01$WD13\r");
    row("WD FL of C32", "%01#WDF0000000000E803**\r", "%01$WD13\r", "C32");
    row("WS", "%01#WS000000011E000A00**\r", "%01$WS**\r");
    row("WK", "%01#WK010001000500**\r", "%01$WK**\r");
    row("RMP", "%01#RMP48\r", "%01$RM1F\r");
    row("RMR", "%01#RMR4A\r", "%01$RM1F\r");
    row("WCS", "%01#WCSY0000128\r", "%01$WC14\r");
    row("WCP", "%01#WCP2Y00011R001007B\r", "%01$WC14\r");
    row("WCC", "%01#WCCR00010002E80301007E\r", "%01$WC14\r");
    row("WD", "%01#WDD0000100002E80301002C\r", "%01$WD13\r");
    row("** skips the check", "%01#RT**\r", "%01$RT402303810000000009\r");
    // A frame to EE is answered whatever the station number is. The two E cancel where 0 and 1
    // gave 01, so the check code drops from 01 to 00 in the request and from 09 to 08 in the
    // reply.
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
    // A frame that cannot be matched to this station gets silence, not an error. The rows below
    // show that this is settled before the check code and the length are judged: a foreign frame
    // with either of them wrong stays unanswered too.
    row("station not decimal", "%0A#RT**\r", "");
    row("another station, bad check", "%02#RTZZ\r", "");
    row("another station, too long", "%02#" + QByteArray(200, 'A') + "**\r", "");

    // 40: check code.
    row("wrong check code", "%01#RT00\r", kError40);
    // The same frame with 0C gets a normal reply above, so the case of the one letter decides.
    row("check code in lower case", "%01#RCCY000000000c\r", kError40);
    // The last two characters before the CR are taken as the check code. Here that is "RT", which
    // does not match, so the answer is 40 and not a format error.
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
    // One word is asked for but six digits follow. A wrong number of digits is 41; the right
    // number with a bad digit is 61, as in the WD rows further down.
    row("WD data long", "%01#WDD0000000000E80300**\r", kError41);
    row("WCC data short", "%01#WCCY00000001E803**\r", kError41);
    row("WCS value missing", "%01#WCSY0000**\r", kError41);
    row("WCP item short", "%01#WCP1Y0000**\r", kError41);
    row("RT with data", "%01#RTX**\r", kError41);
    row("RM without mode", "%01#RM**\r", kError41);
    row("RS short", "%01#RS0000**\r", kError41);
    row("RK long", "%01#RK000000000**\r", kError41);
    row("RK without range", "%01#RK**\r", kError41);
    row("RD LD short", "%01#RDL00000**\r", kError41);
    row("WS data short", "%01#WS000000011E00**\r", kError41);
    row("WK data long", "%01#WK0000000005000**\r", kError41);

    // 42: not supported.
    row("unknown command", "%01#XX**\r", kError42);
    row("command in lower case", "%01#rt**\r", kError42);
    row("unknown contact command", "%01#RCX**\r", kError42);
    row("contact area Q", "%01#RCSQ0000**\r", kError42);
    // Area letters count in upper case only. An unknown letter is 42, whereas a known area with an
    // address the model lacks is 61.
    row("contact area lower case", "%01#RCSx0000**\r", kError42);
    row("RCP item with area Q", "%01#RCP2X0000Q0000**\r", kError42);
    row("RCC area Q", "%01#RCCQ00000000**\r", kError42);
    row("data area X", "%01#RDX0000000000**\r", kError42);
    row("data area lower case", "%01#RDd0000000000**\r", kError42);
    row("WD data area R", "%01#WDR0000000000E803**\r", kError42);

    // 60: parameter.
    row("RCP no contacts", "%01#RCP0**\r", kError60);
    // No items follow, yet the answer is 60 and not 41: the count is judged before the length of
    // the item list. Counts from 1 to 8 are accepted.
    row("RCP nine contacts", "%01#RCP9**\r", kError60);
    row("WCP no contacts", "%01#WCP0**\r", kError60);
    row("RM unknown mode", "%01#RMX**\r", kError60);
    row("RD 28 words do not fit one reply", "%01#RDD0000000027**\r", kError60);
    row("RCC 28 words do not fit one reply", "%01#RCCR00000027**\r", kError60);
    row("RS 28 values do not fit one reply", "%01#RS00000027**\r", kError60);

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
    // 61: an address the model does not have, or an area the command does not take.
    row("L word 64 beyond WL63", "%01#RCSL0640**\r", kError61);
    row("R word 899, between the relays and the special ones", "%01#RCSR8990**\r", kError61);
    row("R word 904 beyond R903F", "%01#RCSR9040**\r", kError61);
    // Both ends exist, but the words between them do not. The range would also be far too long for
    // one reply, so 61 here means that the addresses are judged before the size. The row from
    // DT1659 to DT9000 shows the same for registers.
    row("RCC from WR62 into the special relays", "%01#RCCR00620900**\r", kError61);
    row("T100 is a counter", "%01#RCST0100**\r", kError61);
    row("C99 is a timer", "%01#RCSC0099**\r", kError61);
    row("C144 beyond the last counter", "%01#RCSC0144**\r", kError61);
    row("C1008 of T32 on a C16", "%01#RCSC1008**\r", kError61);
    row("T number not decimal", "%01#RCST00A0**\r", kError61);
    row("RCP item T100", "%01#RCP2X0000T0100**\r", kError61);
    // C is a known contact area, so this is 61 and not the 42 that area Q gets: the command is
    // understood, but it does not take this area.
    row("RCC area C: counters are no words", "%01#RCCC00000000**\r", kError61);
    row("RCC area T", "%01#RCCT00000000**\r", kError61);
    row("RD LD128 beyond LD127", "%01#RDL0012800128**\r", kError61);
    row("RD FL on a C16, which has none", "%01#RDF0000000000**\r", kError61);
    row("RD FL32765 beyond the last of C32", "%01#RDF3276532765**\r", kError61, "C32");
    row("RD DT9112 beyond the special registers", "%01#RDD0911209112**\r", kError61);
    row("RD from DT1659 across to DT9000", "%01#RDD0165909000**\r", kError61);
    row("RD DT90000 on a C16", "%01#RDD9000090000**\r", kError61);
    row("RS SV144 beyond the last of C16", "%01#RS01440144**\r", kError61);
    row("RS start after end", "%01#RS00030000**\r", kError61);
    row("RK not decimal", "%01#RK000A0000**\r", kError61);
    row("WS data not hex", "%01#WS00000000G000**\r", kError61);
    row("WK beyond the last of C16", "%01#WK014401440500**\r", kError61);
}

void TestResponder::reply() {
    QFETCH(QString, model);
    QFETCH(int, station);
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, reply);
    // The result of modelByName() is dereferenced directly, so a row may name only a model that it
    // knows.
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
        // Drops the three characters "**" and CR, so that the check code is taken over the reply
        // from '%' to the last data digit, then appended with a fresh CR.
        const QByteArray body = expected.left(expected.size() - 3);
        expected = body + QByteArray::fromStdString(sim::checkCode(body.toStdString())) + '\r';
    }
    QCOMPARE(respondTo(frame, memory, station), expected);
}

// The limit is 118 characters, with the check code and the CR counted. The head has 6 and the
// ending 3, so 109 letters reach 118 and 110 go one over. The ** keeps the check code from
// deciding the outcome.
void TestResponder::frameLengthLimit() {
    // Pad an unknown command so that only the length decides between 42 and 41.
    Memory memory;
    const QByteArray head = "%01#ZZ";
    const QByteArray at118 = head + QByteArray(118 - head.size() - 3, 'A') + "**\r";
    const QByteArray at119 = head + QByteArray(119 - head.size() - 3, 'A') + "**\r";
    QCOMPARE(at118.size(), 118);
    QCOMPARE(respondTo(at118, memory), kError42);
    // One character more turns 42 into 41, so the length is judged before the command is looked
    // up.
    QCOMPARE(respondTo(at119, memory), kError41);
    QCOMPARE(respondTo(head + QByteArray(2000, 'A') + "**\r", memory), kError41);
}

// Each row is a write, a read that makes its effect visible, and the reply to that read. Many of
// the reads also take in neighbours, so that a write that spills over or lands one place off
// shows.
void TestResponder::writes_data() {
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("model"); // C16 when left out
    // Y0 held 0x0102 and becomes 0x0103, sent as 0301: setting one bit must leave the others in
    // its word alone.
    QTest::newRow("WCS sets Y0") << QByteArray("%01#WCSY0000128\r")
                                 << QByteArray("%01#RCCY000000000C\r")
                                 << QByteArray("%01$RC030113\r") << QString();
    QTest::newRow("WCS clears R0")
        << QByteArray("%01#WCSR0000022\r") << QByteArray("%01#RCSR0000**\r")
        << QByteArray("%01$RC021\r") << QString();
    QTest::newRow("WCP sets Y1, clears R10, R0 stays")
        << QByteArray("%01#WCP2Y00011R001007B\r") << QByteArray("%01#RCP3Y0001R0010R0000**\r")
        << QByteArray("%01$RC101**\r") << QString();
    // R word 0 is read as well and must still be 8100, in front of the new E803 and 0100.
    QTest::newRow("WCC writes R1-R2 words")
        << QByteArray("%01#WCCR00010002E80301007E\r") << QByteArray("%01#RCCR00000002**\r")
        << QByteArray("%01$RC8100E8030100**\r") << QString();
    QTest::newRow("WD DT1-DT2, low byte first")
        << QByteArray("%01#WDD0000100002E80301002C\r") << QByteArray("%01#RDD0000000002**\r")
        << QByteArray("%01$RDE803E8030100**\r") << QString();
    // A0 86 01 00 gives 0x86A0 in DT10 and 0x0001 in DT11, together 0x000186A0 = 100000.
    QTest::newRow("WD 32-bit pair, low word first")
        << QByteArray("%01#WDD0001000011A0860100**\r") << QByteArray("%01#RDD0001000011**\r")
        << QByteArray("%01$RDA0860100**\r") << QString();
    QTest::newRow("WCS sets L0") << QByteArray("%01#WCSL00001**\r")
                                 << QByteArray("%01#RCCL00000000**\r")
                                 << QByteArray("%01$RC0100**\r") << QString();
    QTest::newRow("WCC writes WL62-WL63")
        << QByteArray("%01#WCCL00620063E8030100**\r") << QByteArray("%01#RCCL00620063**\r")
        << QByteArray("%01$RCE8030100**\r") << QString();
    QTest::newRow("WD LD1-LD2") << QByteArray("%01#WDL0000100002E8030100**\r")
                                << QByteArray("%01#RDL0000100002**\r")
                                << QByteArray("%01$RDE8030100**\r") << QString();
    QTest::newRow("WD FL5 of T32")
        << QByteArray("%01#WDF0000500005FFFF**\r") << QByteArray("%01#RDF0000500005**\r")
        << QByteArray("%01$RDFFFF**\r") << QStringLiteral("T32");
    QTest::newRow("WS SV0-SV1") << QByteArray("%01#WS000000011E000A00**\r")
                                << QByteArray("%01#RS00000001**\r")
                                << QByteArray("%01$RS1E000A00**\r") << QString();
    // Set and elapsed values share their numbering but are stored apart: writing elapsed value 100
    // must leave set value 100 at zero.
    QTest::newRow("WK EV100, the elapsed value alone")
        << QByteArray("%01#WK010001000500**\r") << QByteArray("%01#RS01000100**\r")
        << QByteArray("%01$RS0000**\r") << QString();
    QTest::newRow("WK EV100") << QByteArray("%01#WK010001000500**\r")
                              << QByteArray("%01#RK01000100**\r") << QByteArray("%01$RK0500**\r")
                              << QString();
}

void TestResponder::writes() {
    QFETCH(QByteArray, write);
    QFETCH(QByteArray, read);
    QFETCH(QByteArray, reply);
    QFETCH(QString, model);
    Memory memory = filledMemory(*modelByName(model.isEmpty() ? "C16" : model.toStdString()));
    // A normal reply has '$' where an error has '!'. Testing it first makes a refused write fail
    // here, not later as a puzzling difference in the value read back.
    QVERIFY(respondTo(write, memory).startsWith("%01$W"));
    QByteArray expected = reply;
    if (expected.endsWith("**\r")) {
        const QByteArray body = expected.left(expected.size() - 3);
        expected = body + QByteArray::fromStdString(sim::checkCode(body.toStdString())) + '\r';
    }
    QCOMPARE(respondTo(read, memory), expected);
}

// A command with several items or words has to be checked to its end before anything is stored. In
// the WCC row the first word, FFFF, is valid and would change Y word 0 if it were written before
// the bad G is reached.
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
    // The comparison needs a copy that does not share its contents with memory. The Y words and
    // DT0 and DT1 compared below are the places the rows aim at.
    const Memory before = memory;
    QCOMPARE(respondTo(write, memory), reply);
    for (int w = 0; w < kIoWords; ++w) {
        QCOMPARE(memory.word(Area::Y, w), before.word(Area::Y, w));
    }
    QCOMPARE(memory.dt(0), before.dt(0));
    QCOMPARE(memory.dt(1), before.dt(1));
}

// X is the field's, T and C the program's, the special relays and registers the system's: the
// line cannot write them (61), and what a read shows stays.
void TestResponder::refusedWrites_data() {
    QTest::addColumn<QByteArray>("write");
    QTest::addColumn<QByteArray>("read");
    QTest::newRow("WCS X0") << QByteArray("%01#WCSX00000**\r") << QByteArray("%01#RCSX0000**\r");
    QTest::newRow("WCS T3") << QByteArray("%01#WCST00030**\r") << QByteArray("%01#RCST0003**\r");
    QTest::newRow("WCS C100") << QByteArray("%01#WCSC01000**\r") << QByteArray("%01#RCSC0100**\r");
    QTest::newRow("WCS R9010") << QByteArray("%01#WCSR90100**\r") << QByteArray("%01#RCSR9010**\r");
    // Y0 may be written and comes first, X0 may not. Both are read back, so this also shows that
    // the permitted item is not carried out when a later one is refused.
    QTest::newRow("WCP, second item X0")
        << QByteArray("%01#WCP2Y00001X00000**\r") << QByteArray("%01#RCP2Y0000X0000**\r");
    QTest::newRow("WCC X") << QByteArray("%01#WCCX000000000000**\r")
                           << QByteArray("%01#RCCX00000000**\r");
    QTest::newRow("WCC the special relays")
        << QByteArray("%01#WCCR09010901FFFF**\r") << QByteArray("%01#RCCR09010901**\r");
    QTest::newRow("WD DT9022") << QByteArray("%01#WDD0902209022FFFF**\r")
                               << QByteArray("%01#RDD0902209022**\r");
}

void TestResponder::refusedWrites() {
    QFETCH(QByteArray, write);
    QFETCH(QByteArray, read);
    Memory memory = filledMemory();
    const QByteArray before = respondTo(read, memory);
    // Without this, a read that failed would give the same error before and after, and the last
    // comparison would pass without proving anything.
    QVERIFY(before.startsWith("%01$"));
    QCOMPARE(respondTo(write, memory), kError61);
    QCOMPARE(respondTo(read, memory), before);
}

// The steps share one Memory and build on each other, so their order matters. The status byte goes
// from 81 to 80 in PROG and back to 81 after RMR; that one digit also moves the check code from 09
// to 08 and back.
void TestResponder::modeChange() {
    Memory memory = filledMemory();
    QCOMPARE(respondTo("%01#RMP48\r", memory), QByteArray("%01$RM1F\r"));
    // PROG: remote, RUN bit clear, and the outputs are off.
    QCOMPARE(respondTo("%01#RT01\r", memory), QByteArray("%01$RT402303800000000008\r"));
    // Y word 0 started as 0x0102, so the zero here comes from the mode change and not from an
    // empty memory.
    QCOMPARE(respondTo("%01#RCCY000000000C\r", memory), QByteArray("%01$RC000011\r"));
    QCOMPARE(respondTo("%01#RMR4A\r", memory), QByteArray("%01$RM1F\r"));
    QCOMPARE(respondTo("%01#RT01\r", memory), QByteArray("%01$RT402303810000000009\r"));
}

// The CR may be missing from the request, but the reply still ends with one. An empty frame, or
// one without the leading '%', gets no reply, as it cannot be matched to a station.
void TestResponder::crIsOptional() {
    Memory memory;
    QCOMPARE(respondTo("%01#RT01", memory), QByteArray("%01$RT402303810000000009\r"));
    QCOMPARE(respondTo("", memory), QByteArray());
    QCOMPARE(respondTo("garbage\r", memory), QByteArray());
}

// Runs the slots without creating an application object, as nothing here needs an event loop. The
// .moc file has to be included after the class, because the class is declared in a source file and
// not in a header.
QTEST_APPLESS_MAIN(TestResponder)
#include "test_responder.moc"
