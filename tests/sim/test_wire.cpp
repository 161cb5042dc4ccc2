// The line in process: framing of the byte stream, the pacing floor and character times, fault
// shaping, and the trace's text.

#include "sim/faults.h"
#include "sim/trace.h"
#include "sim/wire.h"

#include <QTest>

using namespace sim;

// Puts Fault into Qt's meta-type system, so that the addColumn<Fault> and QFETCH in the shape test
// can carry it in a QVariant. The macro has to stand outside any namespace and before that use.
Q_DECLARE_METATYPE(sim::Fault)

namespace {

// Nanoseconds in a millisecond. Being a Nanos, it also makes products such as scanMs * kMs come
// out in Nanos.
constexpr Nanos kMs = 1'000'000;
// 25 characters with the CR. The two digits before the CR are the check code, which the badcheck
// row expects to change from 08 to 09.
const std::string kReply = "%01$RT052303810000000008\r";

} // namespace

// QtTest runs a slot once for each row its _data twin adds. The twin must keep the slot's name
// plus _data, and its column names must match the QFETCH names.
class TestWire : public QObject {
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
    void traceText_data();
    void traceText();
};

// A frame runs from a '%' to the next CR, both included; whatever lies outside is dropped.
void TestWire::framer_data() {
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QList<QByteArray>>("frames");
    QTest::newRow("one") << QByteArray("%01#RT01\r") << QList<QByteArray>{"%01#RT01\r"};
    QTest::newRow("two in a row") << QByteArray("%01#RT01\r%01#RMR4A\r")
                                  << QList<QByteArray>{"%01#RT01\r", "%01#RMR4A\r"};
    // The length is given because the NUL would otherwise end the literal: 2 + CR + NUL + 9 + 2 =
    // 15 bytes. The CR ahead of the first '%' must not yield a frame.
    QTest::newRow("noise before and after")
        << QByteArray("xx\r\x00%01#RT01\rzz", 15) << QList<QByteArray>{"%01#RT01\r"};
    // The abandoned "%01#RD" is dropped, not joined to the frame after it.
    QTest::newRow("% starts over")
        << QByteArray("%01#RD%01#RT01\r") << QList<QByteArray>{"%01#RT01\r"};
    QTest::newRow("unfinished") << QByteArray("%01#RT01") << QList<QByteArray>{};
    // The framer looks at the delimiters alone; a frame with nothing between them is still
    // delivered.
    QTest::newRow("empty frame") << QByteArray("%\r") << QList<QByteArray>{"%\r"};
}

void TestWire::framer() {
    QFETCH(QByteArray, stream);
    // qMax keeps the step above zero, as a one-byte stream would halve to 0 and the inner loop
    // would never end. The 15-byte noise row goes in as 15, then 1 at a time, then 7 + 7 + 1.
    QFETCH(QList<QByteArray>, frames);
    // The same stream whole, byte by byte, and in two halves must give the same frames.
    for (qsizetype piece : {stream.size(), qsizetype(1), qMax<qsizetype>(1, stream.size() / 2)}) {
        // A fresh framer for each piece size, since an unfinished frame held from one pass would
        // leak into the next.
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

// A frame's first is the time of the chunk that brought its '%', its last that of the chunk with
// its CR; chunks in between leave no mark. Here '%' comes at 100 and CR at 300. The second '%'
// shares the chunk of that CR, so its frame starts at 300 although it is completed at 400.
void TestWire::framerStampsArrival() {
    Framer framer;
    QVERIFY(framer.feed("%01#R", 100).empty());
    QVERIFY(framer.feed("T0", 200).empty());
    const auto frames = framer.feed("1\r%01", 300);
    QCOMPARE(frames.size(), size_t(1));
    QCOMPARE(frames[0].first, 100);
    QCOMPARE(frames[0].last, 300);
    QCOMPARE(framer.feed("#RT01\r", 400).at(0).first, 300);
}

// 5005 bytes go in and a frame of exactly kMaxHeld comes out. The excess is dropped from the body
// and the CR still closes the frame, so a runaway sender gets a frame delivered and not a stuck
// framer.
void TestWire::framerBoundsARunawayFrame() {
    Framer framer;
    const std::string big = "%01#" + std::string(5000, 'A') + "\r";
    const auto frames = framer.feed(big, 0);
    QCOMPARE(frames.size(), size_t(1));
    QCOMPARE(frames[0].bytes.size(), Framer::kMaxHeld);
    QCOMPARE(frames[0].bytes.back(), '\r');
}

// When paced, the floor is the later of the CR's arrival and first plus the line time, with the
// scan added: max(50000, 10312) + 2000 = 52000. Unpaced, it is the CR's arrival alone, and the
// scan is left out.
void TestWire::replyFloor_data() {
    QTest::addColumn<bool>("paced");
    QTest::addColumn<int>("scanMs");
    QTest::addColumn<qint64>("firstUs");
    QTest::addColumn<qint64>("lastUs");
    QTest::addColumn<qint64>("floorUs");
    // %01#RT01\r: 9 characters, 10312.5 us at the line rate.
    QTest::newRow("all at once, then the line time and a scan")
        << true << 2 << 0LL << 0LL << 12312LL;
    QTest::newRow("no scan") << true << 0 << 0LL << 0LL << 10312LL;
    QTest::newRow("CR later than the line time") << true << 2 << 0LL << 50000LL << 52000LL;
    QTest::newRow("unpaced: at the CR") << false << 2 << 0LL << 700LL << 700LL;
    // 859.4 us of line time plus 2000 us of scan. The start of this row's name matters:
    // replyFloor() picks the baud rate by it.
    QTest::newRow("115200: 9 x 95.5 us and a scan") << true << 2 << 0LL << 0LL << 2859LL;
}

void TestWire::replyFloor() {
    QFETCH(bool, paced);
    QFETCH(int, scanMs);
    QFETCH(qint64, firstUs);
    QFETCH(qint64, lastUs);
    QFETCH(qint64, floorUs);
    // The columns are in microseconds, the frame's stamps in nanoseconds.
    const RxFrame frame{"%01#RT01\r", firstUs * 1000, lastUs * 1000};
    const int baud = QByteArray(QTest::currentDataTag()).startsWith("115200") ? 115200 : 9600;
    const Pacing pacing{paced, scanMs * kMs, baud};
    // The division drops the fraction: 12312500 ns compares as 12312 us.
    QCOMPARE(sim::replyFloor(frame, pacing) / 1000, floorUs);
}

// An offset must be worked out from the character count, not by adding up rounded character times.
// 9600 times 1145833 ns is 10999996800 ns, already 3200 ns short of the 11 s expected here.
void TestWire::charTimesDoNotDrift() {
    QCOMPARE(charOffset(1, 9600), Nanos(1145833));
    QCOMPARE(charOffset(9600, 9600), Nanos(11) * 1'000'000'000);
    QCOMPARE(charOffset(960000, 9600), Nanos(1100) * 1'000'000'000);
    // Every rate: a second's worth of characters takes exactly 11 s, from the start.
    for (int baud : kBauds) {
        QCOMPARE(charOffset(baud, baud), Nanos(11) * 1'000'000'000);
        // The extra parentheses keep the commas inside the braces from splitting the macro's
        // arguments.
        QCOMPARE((Pacing{true, 0, baud}.charOffset(1)), charOffset(1, baud));
    }
    QCOMPARE(charOffset(1, 115200), Nanos(95486));
    QCOMPARE(charOffset(1, 2400), Nanos(4583333));
    QVERIFY(!isBaud(9601) && !isBaud(0) && isBaud(57600));
}

// The bytes, delay, gap and hangup columns are what shape() must return; parameter is in
// milliseconds for the faults that use it.
void TestWire::shape_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("parameter");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("delayMs");
    QTest::addColumn<qint64>("gapMs");
    QTest::addColumn<bool>("hangup");
    const QByteArray reply = QByteArray::fromStdString(kReply);
    QTest::newRow("none") << Fault::None << 0 << reply << 0LL << 0LL << false;
    QTest::newRow("silence") << Fault::Silence << 0 << QByteArray() << 0LL << 0LL << false;
    // Only the last check digit differs, so the frame keeps its length and its CR and fails on the
    // check code alone.
    QTest::newRow("badcheck") << Fault::BadCheck << 0 << QByteArray("%01$RT052303810000000009\r")
                              << 0LL << 0LL << false;
    // 12 of the 25 characters, so no CR arrives to end the frame.
    QTest::newRow("truncate") << Fault::Truncate << 0 << reply.left(12) << 0LL << 0LL << false;
    // The two extra bytes follow the CR, outside the frame. Their length is explicit because the
    // first is a NUL.
    QTest::newRow("extra") << Fault::Extra << 0 << reply + QByteArray("\x00\xFF", 2) << 0LL << 0LL
                           << false;
    QTest::newRow("delay") << Fault::Delay << 250 << reply << 250LL << 0LL << false;
    QTest::newRow("trickle") << Fault::Trickle << 30 << reply << 0LL << 30LL << false;
    QTest::newRow("hangup") << Fault::Hangup << 0 << reply.left(12) << 0LL << 0LL << true;
    // The bytes stay a single reply; the 15 ms shows up only in repeatAfter, which has no column
    // and is checked from the parameter in shape().
    QTest::newRow("repeat") << Fault::Repeat << 15 << reply << 0LL << 0LL << false;
}

void TestWire::shape() {
    QFETCH(Fault, fault);
    QFETCH(int, parameter);
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, delayMs);
    QFETCH(qint64, gapMs);
    QFETCH(bool, hangup);
    const Transmission t = sim::shape(kReply, ArmedFault{fault, parameter, 1}, 7);
    QCOMPARE(QByteArray::fromStdString(t.bytes), bytes);
    QCOMPARE(t.delay, delayMs * kMs);
    QCOMPARE(t.gap, gapMs * kMs);
    QCOMPARE(t.hangup, hangup);
    // -1 stands for no repeat and is not scaled to milliseconds. The repeat row gives 15 * kMs.
    QCOMPARE(t.repeatAfter, fault == Fault::Repeat ? parameter * kMs : -1);
    // "after MS" moves the start of whatever the fault sends, and nothing else.
    const Transmission later = sim::shape(kReply, ArmedFault{fault, parameter, 1, {}, 40}, 7);
    QCOMPARE(later.bytes, t.bytes);
    // The two waits add up: the delay row goes from 250 ms to 290 ms, the others from 0 to 40 ms.
    QCOMPARE(later.delay, t.delay + 40 * kMs);
    QCOMPARE(later.gap, t.gap);
    QCOMPARE(later.repeatAfter, t.repeatAfter);
}

// Garbage is as long as the reply but holds neither delimiter, so the receiver can neither start
// nor end a frame with it. As the bytes depend on the seed, 200 seeds are tried.
void TestWire::garbageIsNoFrame() {
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        const std::string g = sim::shape(kReply, {Fault::Garbage, 0, 1}, seed).bytes;
        QCOMPARE(g.size(), kReply.size());
        QVERIFY(g.find('%') == std::string::npos);
        QVERIFY(g.find('\r') == std::string::npos);
    }
    QVERIFY(sim::shape(kReply, {Fault::Garbage, 0, 1}, 1).bytes !=
            sim::shape(kReply, {Fault::Garbage, 0, 1}, 2).bytes);
}

// A CR is written as \r, other non-printables as \x and two upper-case hex digits, LF included. A
// backslash is doubled, so a literal backslash and r cannot be mistaken for a CR.
void TestWire::traceText_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("frame") << QByteArray("%01#RT01\r") << QByteArray("%01#RT01\\r");
    QTest::newRow("non-printables") << QByteArray("\x00\xFF\n", 3) << QByteArray("\\x00\\xFF\\x0A");
    QTest::newRow("backslash and blank") << QByteArray("a\\ b") << QByteArray("a\\\\ b");
}

void TestWire::traceText() {
    QFETCH(QByteArray, bytes);
    QFETCH(QByteArray, text);
    QCOMPARE(QByteArray::fromStdString(escapeBytes(bytes.toStdString())), text);
    // The two numbers are printed first, in this order, and true prints as rx.
    const TraceEntry e{12, 34, true, bytes.toStdString()};
    QCOMPARE(QByteArray::fromStdString(traceLine(e)), "12 34 rx " + text);
}

QTEST_APPLESS_MAIN(TestWire)
#include "test_wire.moc"
