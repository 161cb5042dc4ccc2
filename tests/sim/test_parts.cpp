// The simulator's parts in process: framing of the byte stream, the pacing floor, fault shaping,
// the demo program on a made-up clock, and the control grammar.

#include "sim/control.h"
#include "sim/demo.h"
#include "sim/faults.h"
#include "sim/trace.h"
#include "sim/wire.h"

#include <QTest>

using namespace sim;

// Calls the simulator's parts directly, with times passed in as plain numbers, so nothing here
// waits on a real clock. Bytes go through Framer to become frames, replyFloor says when an answer
// may start, and shape turns a reply and a fault into what is sent. The demo tests advance a
// Memory to chosen instants, and the control tests run command lines against a SimState. Declaring
// the metatype lets Fault be a column of the shaping table.
Q_DECLARE_METATYPE(sim::Fault)

namespace {

constexpr Nanos kMs = 1'000'000;
// A good 25-character status reply: 22 characters, the check code 08 and the CR. The shaping tests
// damage copies of it.
const std::string kReply = "%01$RT052303810000000008\r";

// Gives back the raw reply with its newlines, which multi-line answers need to be compared whole.
QString run(SimState& state, const QString& line, Nanos now = 0) {
    return QString::fromStdString(executeControl(line.toStdString(), state, now));
}

} // namespace

class TestParts : public QObject {
    Q_OBJECT
private slots:
    void framer_data();
    void framer();
    void framerStampsArrival();
    void framerBoundsARunawayFrame();
    void replyFloor_data();
    void replyFloor();
    void charTimesDoNotDrift();
    void shape_data();
    void shape();
    void garbageIsNoFrame();
    void armedFaultCountsDown();
    void faultTableIsConsistent();
    void traceText_data();
    void traceText();

    void demoPattern();
    void demoRuns();
    void demoStandsStillInProg();
    void demoOverwritesInputWrites();
    void demoOffDoesNothing();

    void control_data();
    void control();
    void controlSetXIsAFieldInput();
    void controlTrace();
    void controlHelpListsEveryFault();
};

void TestParts::framer_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::newRow("one") << QByteArray("%01#RT01\r") << QList<QByteArray>{"%01#RT01\r"};
    QTest::newRow("two in a row") << QByteArray("%01#RT01\r%01#RMR4A\r")
                                  << QList<QByteArray>{"%01#RT01\r", "%01#RMR4A\r"};
    // The length is spelled out because the zero byte would otherwise end the literal after three
    // characters.
    QTest::newRow("noise before and after")
        << QByteArray("xx\r\x00%01#RT01\rzz", 15) << QList<QByteArray>{"%01#RT01\r"};
    // A '%' inside an unfinished frame drops what was held, so "%01#RD" never comes out.
    QTest::newRow("% starts over")
        << QByteArray("%01#RD%01#RT01\r") << QList<QByteArray>{"%01#RT01\r"};
    QTest::newRow("unfinished") << QByteArray("%01#RT01") << QList<QByteArray>{};
    QTest::newRow("empty frame") << QByteArray("%\r") << QList<QByteArray>{"%\r"};
}

void TestParts::framer() {
    QFETCH(QByteArray, stream);
    // For the 9-byte stream the pieces are 9, 1 and 4 bytes long. The lower bound of 1 matters for
    // very short streams: a piece of 0 would never move the loop on.
    QFETCH(QList<QByteArray>, frames);
    // The same stream whole, byte by byte, and in two halves must give the same frames.
    for (qsizetype piece : {stream.size(), qsizetype(1), qMax<qsizetype>(1, stream.size() / 2)}) {
        // A new framer for each piece size, so an unfinished tail from one pass cannot leak into
        // the next.
        Framer framer;
        QList<QByteArray> got;
        for (qsizetype i = 0; i < stream.size(); i += piece) {
            const QByteArray chunk = stream.mid(i, piece);
            for (auto& f : framer.feed({chunk.constData(), size_t(chunk.size())}, 0)) {
                got << QByteArray::fromStdString(f.bytes);
            }
        }
        QCOMPARE(got, frames);
    }
}

void TestParts::framerStampsArrival() {
    Framer framer;
    QVERIFY(framer.feed("%01#R", 100).empty());
    QVERIFY(framer.feed("T0", 200).empty());
    // The CR ends the first frame and the same chunk already starts another. The first frame is
    // stamped 100 for its '%' and 300 for its CR; the next one keeps 300 as its start although it
    // is completed at 400.
    const auto frames = framer.feed("1\r%01", 300);
    QCOMPARE(frames.size(), size_t(1));
    QCOMPARE(frames[0].first, 100);
    QCOMPARE(frames[0].last, 300);
    QCOMPARE(framer.feed("#RT01\r", 400).at(0).first, 300);
}

void TestParts::framerBoundsARunawayFrame() {
    Framer framer;
    // 5005 bytes with a single CR at the end. The frame is cut to kMaxHeld but still comes out
    // once and still ends in CR, so it can be handled like any other frame.
    const std::string big = "%01#" + std::string(5000, 'A') + "\r";
    const auto frames = framer.feed(big, 0);
    QCOMPARE(frames.size(), size_t(1));
    QCOMPARE(frames[0].bytes.size(), Framer::kMaxHeld);
    QCOMPARE(frames[0].bytes.back(), '\r');
}

void TestParts::replyFloor_data() {
    QTest::addColumn<bool>("paced");
    QTest::addColumn<int>("scanMs");
    QTest::addColumn<qint64>("firstUs");
    QTest::addColumn<qint64>("lastUs");
    QTest::addColumn<qint64>("floorUs");
    // %01#RT01\r: 9 characters, 10312.5 us at the line rate.
    QTest::newRow("all at once, then the line time and a scan")
        << true << 2 << 0LL << 0LL << 12312LL;
    QTest::newRow("no scan") << true << 0 << 0LL << 0LL << 10312LL;
    // The floor counts from the later of two moments: the CR's arrival and the line time since the
    // first byte. Here 50000 us is past 10312 us, so the scan of 2000 us is added to 50000.
    QTest::newRow("CR later than the line time") << true << 2 << 0LL << 50000LL << 52000LL;
    // Without pacing neither the line time nor the scan counts, though the row has a scan of 2 ms.
    QTest::newRow("unpaced: at the CR") << false << 2 << 0LL << 700LL << 700LL;
}

void TestParts::replyFloor() {
    QFETCH(bool, paced);
    QFETCH(int, scanMs);
    QFETCH(qint64, firstUs);
    QFETCH(qint64, lastUs);
    QFETCH(qint64, floorUs);
    const RxFrame frame{"%01#RT01\r", firstUs * 1000, lastUs * 1000};
    const Pacing pacing{paced, scanMs * kMs};
    // The sim:: is needed because inside the class the plain name finds the test slot. The
    // division drops the half microsecond: 10312.5 + 2000 gives 12312.
    QCOMPARE(sim::replyFloor(frame, pacing) / 1000, floorUs);
}

void TestParts::charTimesDoNotDrift() {
    // One character is 11 bits at 9600 baud, 1145833.33 ns, cut to whole nanoseconds. Offsets must
    // be worked out from the character count, not summed: 9600 times the cut value would be 3200
    // ns short of the 11 s expected next.
    QCOMPARE(charOffset(1), Nanos(1145833));
    QCOMPARE(charOffset(9600), Nanos(11) * 1'000'000'000);
    QCOMPARE(charOffset(960000), Nanos(1100) * 1'000'000'000);
}

void TestParts::shape_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("parameter");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("delayMs");
    QTest::addColumn<qint64>("gapMs");
    QTest::addColumn<bool>("hangup");
    const QByteArray reply = QByteArray::fromStdString(kReply);
    // Garbage has no row because its bytes depend on the seed; garbageIsNoFrame checks it by its
    // properties.
    QTest::newRow("none") << Fault::None << 0 << reply << 0LL << 0LL << false;
    QTest::newRow("silence") << Fault::Silence << 0 << QByteArray() << 0LL << 0LL << false;
    // The check code goes from 08 to 09 and the CR stays, so the frame still ends properly and
    // fails on its check alone.
    QTest::newRow("badcheck") << Fault::BadCheck << 0 << QByteArray("%01$RT052303810000000009\r")
                              << 0LL << 0LL << false;
    // 12 of the 25 characters, which leaves the reply without its CR.
    QTest::newRow("truncate") << Fault::Truncate << 0 << reply.left(12) << 0LL << 0LL << false;
    // The two stray bytes follow the CR. Their length is given because the first is zero.
    QTest::newRow("extra") << Fault::Extra << 0 << reply + QByteArray("\x00\xFF", 2) << 0LL << 0LL
                           << false;
    QTest::newRow("delay") << Fault::Delay << 250 << reply << 250LL << 0LL << false;
    QTest::newRow("trickle") << Fault::Trickle << 30 << reply << 0LL << 30LL << false;
    // Cut at the same place as truncate; the flag is what sets the two apart.
    QTest::newRow("hangup") << Fault::Hangup << 0 << reply.left(12) << 0LL << 0LL << true;
}

void TestParts::shape() {
    QFETCH(Fault, fault);
    QFETCH(int, parameter);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, delayMs);
    QFETCH(qint64, gapMs);
    QFETCH(bool, hangup);
    // Armed for one frame, with 7 as the seed, which none of these rows depends on.
    const Transmission t = sim::shape(kReply, ArmedFault{fault, parameter, 1}, 7);
    QCOMPARE(QByteArray::fromStdString(t.bytes), bytes);
    QCOMPARE(t.delay, delayMs * kMs);
    QCOMPARE(t.gap, gapMs * kMs);
    QCOMPARE(t.hangup, hangup);
}

void TestParts::garbageIsNoFrame() {
    // Over 200 seeds the noise keeps the reply's length but holds neither '%' nor CR, so it can
    // neither start a frame nor end one.
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        const std::string g = sim::shape(kReply, {Fault::Garbage, 0, 1}, seed).bytes;
        QCOMPARE(g.size(), kReply.size());
        QVERIFY(g.find('%') == std::string::npos);
        QVERIFY(g.find('\r') == std::string::npos);
    }
    // The seed has to matter; otherwise the loop above would test the same bytes 200 times.
    QVERIFY(sim::shape(kReply, {Fault::Garbage, 0, 1}, 1).bytes !=
            sim::shape(kReply, {Fault::Garbage, 0, 1}, 2).bytes);
}

void TestParts::armedFaultCountsDown() {
    ArmedFault armed{Fault::Delay, 40, 2};
    QCOMPARE(armed.take().fault, Fault::Delay);
    QVERIFY(armed.active());
    // The last frame of the count still gets the whole fault with its parameter; active() turns
    // false only after it has been taken.
    const ArmedFault second = armed.take();
    QCOMPARE(second.fault, Fault::Delay);
    QCOMPARE(second.parameter, 40);
    QVERIFY(!armed.active());
    QCOMPARE(armed.take().fault, Fault::None);
}

void TestParts::faultTableIsConsistent() {
    // Looks each row up by name and by fault, so a name or fault that resolves to another row is
    // caught.
    for (const auto& info : kFaults) {
        QCOMPARE(faultByName(info.name), std::optional<Fault>(info.fault));
        QCOMPARE(faultName(info.fault), info.name);
        QVERIFY(info.minParameter <= info.maxParameter);
    }
    QVERIFY(!faultByName("none"));
}

void TestParts::traceText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("frame") << QByteArray("%01#RT01\r") << QByteArray("%01#RT01\\r");
    // Other unprintable bytes get two upper-case hex digits. The line feed becomes \x0A, so a
    // trace entry stays on one line.
    QTest::newRow("non-printables") << QByteArray("\x00\xFF\n", 3) << QByteArray("\\x00\\xFF\\x0A");
    // The backslash is doubled, which keeps a real one apart from the start of an escape; a blank
    // stays as it is.
    QTest::newRow("backslash and blank") << QByteArray("a\\ b") << QByteArray("a\\\\ b");
}

void TestParts::traceText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QCOMPARE(QByteArray::fromStdString(escapeBytes(bytes.toStdString())), text);
    const TraceEntry e{12, 34, true, bytes.toStdString()};
    QCOMPARE(QByteArray::fromStdString(traceLine(e)), "12 34 rx " + text);
}

void TestParts::demoPattern() {
    const std::uint8_t expected[] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF,
                                     0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00};
    // Lamps come on from bit 0 up to step 8, then go off from bit 0 up. Step 16 is dark again like
    // step 0.
    for (int step = 0; step < 17; ++step) {
        QCOMPARE(Demo::fieldPattern(step), expected[step]);
    }
    // The rule reverses the order of the eight bits, so bit 0 ends up as bit 7.
    QCOMPARE(Demo::outputRule(0x01), std::uint8_t(0x80));
    QCOMPARE(Demo::outputRule(0x0F), std::uint8_t(0xF0));
    QCOMPARE(Demo::outputRule(0xFF), std::uint8_t(0xFF));
}

void TestParts::demoRuns() {
    Memory m;
    Demo demo(true, 0);
    m.setWord(Area::Y, 0, 0x0100); // Y8: not the program's
    m.setWord(Area::R, 0, 0x0100); // R8: not the program's
    // One big jump must give what many small ones do: 1250 ms is two full pattern steps of 500 ms,
    // five counts of 250 ms and one whole second.
    demo.advance(m, 1250 * kMs);
    QCOMPARE(m.word(Area::X, 0), std::uint16_t(0x0003)); // pattern step 2
    // Mirroring 0x03 gives 0xC0, and the untouched Y8 adds 0x0100.
    QCOMPARE(m.word(Area::Y, 0), std::uint16_t(0x01C0)); // X0, X1 mirrored to Y7, Y6
    QCOMPARE(m.word(Area::R, 0), std::uint16_t(0x0105)); // 5 counts of 250 ms
    QCOMPARE(m.dt(0), std::uint16_t(1));
    // In small steps the counts add up the same.
    for (Nanos t = 1300 * kMs; t <= 3000 * kMs; t += 50 * kMs) {
        demo.advance(m, t);
    }
    // 3000 ms is 12 counts of 250 ms. The mask takes out R8, which was set by hand at the start.
    QCOMPARE(m.word(Area::R, 0) & 0xFF, 12);
    QCOMPARE(m.dt(0), std::uint16_t(3));
}

void TestParts::demoStandsStillInProg() {
    Memory m;
    Demo demo(true, 0);
    demo.advance(m, 2100 * kMs);
    QCOMPARE(m.dt(0), std::uint16_t(2));
    m.setRun(false);
    // Read with no advance in between: leaving RUN clears the outputs by itself. At 2.1 s the
    // pattern had reached step 4, so some outputs were on before.
    QCOMPARE(m.word(Area::Y, 0), std::uint16_t(0));
    demo.advance(m, 9000 * kMs);
    QCOMPARE(m.dt(0), std::uint16_t(2));
    // 2100 ms makes eight counts of 250 ms, with 100 ms left over that must not be lost.
    QCOMPARE(m.word(Area::R, 0), std::uint16_t(8));
    QCOMPARE(m.word(Area::Y, 0), std::uint16_t(0));
    QCOMPARE(m.word(Area::X, 0), std::uint16_t(Demo::fieldPattern(18))); // the machine moves on
    // Back in RUN the program's clock goes on from where it stopped.
    m.setRun(true);
    // An advance to the same instant lets the demo see RUN before more time passes, so the 6.9 s
    // spent in PROG are not counted.
    demo.advance(m, 9000 * kMs);
    demo.advance(m, 9900 * kMs);
    QCOMPARE(m.dt(0), std::uint16_t(3)); // 2.1 s + 0.9 s in RUN
    QCOMPARE(m.word(Area::R, 0), std::uint16_t(12));
}

void TestParts::demoOverwritesInputWrites() {
    Memory m;
    Demo demo(true, 0);
    // Gets the first refresh over with, so the writes below fall between two refreshes.
    demo.advance(m, 0);
    m.setContact(Area::X, 0, 5, true); // a write from the line
    m.setContact(Area::X, 0, 9, true);
    QVERIFY(m.contact(Area::X, 0, 5));
    // At 10 ms the pattern is still at step 0, so it is the refresh that clears the contacts, not
    // a new step. X9 lies outside the pattern's byte and is cleared as well.
    demo.advance(m, 10 * kMs); // the next input refresh
    QVERIFY(!m.contact(Area::X, 0, 5));
    QVERIFY(!m.contact(Area::X, 0, 9));
}

void TestParts::demoOffDoesNothing() {
    Memory m;
    Demo demo(false, 0);
    m.setContact(Area::X, 0, 5, true);
    demo.advance(m, 5000 * kMs);
    // Switched off, the demo does not even refresh the inputs, so the written contact stays.
    QVERIFY(m.contact(Area::X, 0, 5));
    QCOMPARE(m.dt(0), std::uint16_t(0));
    QCOMPARE(m.word(Area::R, 0), std::uint16_t(0));
}

void TestParts::control_data() {
    QTest::addColumn<QStringList>("commands");
    QTest::addColumn<QStringList>("replies"); // "err" matches any error
    // Commands and replies are paired by position, so both strings need the same number of parts.
    auto row = [](const char* name, const QString& commands, const QString& replies) {
        QTest::newRow(name) << commands.split(QLatin1String("; "))
                            << replies.split(QLatin1String("; "));
    };
    // The last hex digit is the bit in the word: A is bit 10, worth 1024. Likewise R5 gives 32 and
    // R62F gives 32768.
    row("contact in full form", "set Y000A 1; get Y000A; get WY0", "ok; ok 1; ok 1024");
    row("contact in short form", "set R5 1; get R0005; get WR0", "ok; ok 1; ok 32");
    row("contact word and bit", "set R62F 1; get WR62; set R62F 0; get R62F",
        "ok; ok 32768; ok; ok 0");
    row("bit in lower case", "set Ya 1; get YA", "ok; ok 1");
    row("word", "set WY12 0x8001; get Y120; get Y12F; get Y121", "ok; ok 1; ok 1; ok 0");
    row("DT takes negatives", "set DT10 -1; get DT10", "ok; ok 65535");
    // 100000 is 1 * 65536 + 34464, so DT10 holds 34464 and DT11 holds 1.
    row("DDT low word first", "set DDT10 100000; get DT10; get DT11; get DDT10",
        "ok; ok 34464; ok 1; ok 100000");
    row("DDT negative", "set DDT0 -2; get DDT0", "ok; ok 4294967294");
    // DDT1659 is refused although DT1659 exists, because its high word would be DT1660.
    row("last DT of C16", "set DT1659 7; get DT1659; get DT1660; get DDT1659",
        "ok; ok 7; err; err");
    row("out of range", "get WX13; get X130; get R630; get WR63", "err; err; err; err");
    // Each number lies just outside its range: DT takes signed and unsigned 16-bit values, DDT
    // ends at 4294967295.
    row("bad values", "set Y0 2; set DT0 65536; set DT0 -32769; set DT0 abc; set DDT0 4294967296",
        "err; err; err; err; err");
    row("bad addresses", "get Q0; get DTX; get W; get X; set DT0", "err; err; err; err; err");
    row("mode", "mode; mode prog; mode; mode run; mode; mode stop",
        "ok run; ok; ok prog; ok; ok run; err");
    row("PROG turns outputs off", "set Y0 1; mode prog; get Y0", "ok; ok; ok 0");
    row("fault arm and clear", "fault; fault delay 50 3; fault; fault clear; fault",
        "ok none; ok; ok delay 50 3; ok; ok none");
    row("fault without parameter", "fault hangup; fault; fault silence 4; fault",
        "ok; ok hangup 1; ok; ok silence 4");
    row("fault errors",
        "fault delay; fault error 100; fault silence 0; fault nosuch; fault badcheck 3 4; "
        "fault clear 1",
        "err; err; err; err; err; err");
    // A new fault replaces the armed one instead of queueing behind it.
    row("the last fault armed wins", "fault error 42 2; fault trickle 5; fault",
        "ok; ok; ok trickle 5 1");
    row("count", "count; count tx; count rx", "ok 0; ok 0; err");
    row("pty", "get pty; get hangups", "ok /dev/pts/99; ok 0");
    row("unknown", "frobnicate; get; set X0", "err; err; err");
}

void TestParts::control() {
    QFETCH(QStringList, commands);
    QFETCH(QStringList, replies);
    QCOMPARE(commands.size(), replies.size());
    // One state serves the whole row, so later commands see what earlier ones did.
    SimState state;
    state.ptyPath = "/dev/pts/99";
    for (qsizetype i = 0; i < commands.size(); ++i) {
        const QString reply = run(state, commands[i]);
        QVERIFY2(reply.endsWith(QLatin1Char('\n')), qPrintable(commands[i]));
        const QString line = reply.chopped(1);
        if (replies[i] == QLatin1String("err")) {
            QVERIFY2(line.startsWith(QLatin1String("err ")),
                     qPrintable(commands[i] + " -> " + line));
        } else {
            QCOMPARE(line, replies[i]);
        }
    }
}

void TestParts::controlSetXIsAFieldInput() {
    SimState state;
    // Changes the input image but not the field input behind it, which is why the next refresh can
    // undo it.
    state.memory.setContact(Area::X, 0, 1, true); // written from the line
    QCOMPARE(run(state, "get X1"), QStringLiteral("ok 1\n"));
    // Flipping a switch refreshes the inputs: X1 goes back to what its switch says.
    QCOMPARE(run(state, "set X5 1"), QStringLiteral("ok\n"));
    QCOMPARE(run(state, "get X1"), QStringLiteral("ok 0\n"));
    QCOMPARE(run(state, "get X5"), QStringLiteral("ok 1\n"));
    QCOMPARE(run(state, "set WX2 0x00F0"), QStringLiteral("ok\n"));
    // 0x00F0 sets bits 4 to 7 of word 2, and X24 is bit 4.
    QCOMPARE(run(state, "get X24"), QStringLiteral("ok 1\n"));
    // Just the switch for X5: the contact written from the line never reached the field inputs.
    QCOMPARE(state.memory.fieldInput(0), std::uint16_t(0x0020));
}

void TestParts::controlTrace() {
    SimState state;
    // The multi-line form: "ok+" with the number of entries, the entries, then a lone dot as the
    // end mark.
    QCOMPARE(run(state, "trace"), QStringLiteral("ok+ 0\n.\n"));
    state.trace.add({1, 2, true, "%01#RT01\r"});
    state.trace.add({3, 4, false, "%01$RT\r"});
    QCOMPARE(run(state, "trace"),
             QStringLiteral("ok+ 2\n1 2 rx %01#RT01\\r\n3 4 tx %01$RT\\r\n.\n"));
    QCOMPARE(run(state, "count"), QStringLiteral("ok 1\n"));
    QCOMPARE(run(state, "count tx"), QStringLiteral("ok 1\n"));
    QCOMPARE(run(state, "trace clear"), QStringLiteral("ok\n"));
    // Clearing the trace also sets the count back to 0.
    QCOMPARE(run(state, "count"), QStringLiteral("ok 0\n"));
    QCOMPARE(run(state, "trace"), QStringLiteral("ok+ 0\n.\n"));
    // A blank line gets no reply at all, not even a newline.
    QCOMPARE(run(state, "   "), QString());
}

void TestParts::controlHelpListsEveryFault() {
    SimState state;
    const QString help = run(state, "help");
    QVERIFY(help.startsWith(QLatin1String("ok+")));
    QVERIFY(help.endsWith(QLatin1String("\n.\n")));
    // Walks the fault table itself, so a fault added there without a help line fails here.
    for (const auto& f : kFaults) {
        QVERIFY2(
            help.contains(QLatin1String("fault ") + QLatin1String(f.name.data(), f.name.size())),
            f.name.data());
    }
}

QTEST_APPLESS_MAIN(TestParts)
#include "test_parts.moc"
