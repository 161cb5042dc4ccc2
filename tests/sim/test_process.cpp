// fp0sim as a process, seen from the other end of its pty: the command line, pacing measured
// at each rate, each fault as a client meets it (late, repeated, aimed at one command), hang-up
// and reopen, signals, stdin, closed standard descriptors, --device and --demo.

#include "sim/faults.h"
#include "sim/responder.h"
#include "support/monotonic.h"
#include "support/procstat.h"
#include "support/ptypair.h"
#include "support/serialend.h"
#include "support/simprocess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <csignal>
#include <termios.h>
#include <unistd.h>

using sim::Fault;

// Runs the simulator as a child process, a new one for each test row, and drives it from two
// sides. Request frames and replies go over the serial line, while the control channel arms
// faults, sets and reads memory and fetches the trace of what passed. A typical path is to start
// the process, open the line, arm a fault, write a frame, compare the reply bytes and then ask the
// control side what is left. Timing checks have tight lower bounds and loose upper ones, since a
// loaded machine can delay a reply but must not make it early.
Q_DECLARE_METATYPE(sim::Fault)

namespace {

// A start bit, 8 data bits, a parity bit and a stop bit make 11 bits, so a character takes
// 11,000,000 / 9600 = about 1145.8 microseconds.
constexpr double kCharUs = 11e6 / 9600; // one character at 9600 8O1
// The two hex digits before the CR are the check code, the XOR of all characters before them,
// which is 01 here. Changing a frame means working it out again. Other frames below carry ** in
// its place.
const QByteArray kStatus = "%01#RT01\r";
const QByteArray kStatusReply = "%01$RT402303810000000009\r";

double us(qint64 microseconds) {
    return double(microseconds);
}

// Built for station 1, the station the frames in these tests address. Code 42 gives "%01!42", then
// the check code 03 and the CR.
QByteArray errorReply(int code) {
    return QByteArray::fromStdString(sim::errorReply(1, code));
}

} // namespace

class TestProcess : public QObject {
    Q_OBJECT
private slots:
    void commandLine_data();
    void commandLine();
    void startsServesAndStops();
    void sigintRemovesTheLink();
    void pacing_data();
    void pacing();
    void backToBackFramesDoNotOverlap();
    void unpacedIsOneWrite();
    void faults_data();
    void faults();
    void faultCountsOnlyFramesForUs();
    void lateErrorReplyHoldsTheLine();
    void repeatedReplyComesAgain();
    void aimedFaultHitsOnlyItsCommand_data();
    void aimedFaultHitsOnlyItsCommand();
    void refusedRequestsAreNotExecuted_data();
    void refusedRequestsAreNotExecuted();
    void hangupRepointsTheLink();
    void reopenKeepsServingAndIdles();
    void stdinIsAControlChannel();
    void servesWithStandardFdsClosed();
    void servesADevice();
    void demoLives();
    void everyAreaOnTheLine_data();
    void everyAreaOnTheLine();
};

// Exit code 2 stands for a command line that is refused, 1 for a valid one whose device cannot be
// opened, and 0 for help and version.
void TestProcess::commandLine_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("says");
    QTest::newRow("help") << QStringList{"--help"} << 0 << QByteArray("usage: fp0sim");
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << QByteArray("--bogus");
    QTest::newRow("value missing") << QStringList{"--link"} << 2 << QByteArray("needs a value");
    QTest::newRow("unknown model") << QStringList{"--model", "C99"} << 2 << QByteArray("C99");
    QTest::newRow("station 0") << QStringList{"--station=0"} << 2 << QByteArray("1-99");
    // The value starts with a dash but must still be read as the value of --scan-ms, so the
    // complaint is about the range and not about an unknown option.
    QTest::newRow("negative scan") << QStringList{"--scan-ms", "-1"} << 2 << QByteArray("0-1000");
    QTest::newRow("version") << QStringList{"--version"} << 0 << QByteArray("fp0sim 0.");
    QTest::newRow("baud 9601") << QStringList{"--baud", "9601"} << 2 << QByteArray("115200");
    QTest::newRow("baud junk") << QStringList{"--baud=fast"} << 2 << QByteArray("--baud");
    QTest::newRow("baud empty") << QStringList{"--baud="} << 2 << QByteArray("--baud");
    // Each target is malformed in its own way: 65536 is one above the highest port, "::1:9094"
    // lacks the brackets that would set the address apart from the port, and 0x10 is not decimal.
    // The refusal must name the option.
    for (const char* target : {"", "host:", ":9094", "70000", "127.0.0.1:65536", "[::1]", "[::1",
                               "::1:9094", "-1", "9094x", "a b:1", "0x10"}) {
        QTest::newRow(qPrintable(QStringLiteral("tcp '%1'").arg(QLatin1String(target))))
            << QStringList{QStringLiteral("--tcp=") + QLatin1String(target)} << 2
            << QByteArray("--tcp");
    }
    QTest::newRow("tcp with a link")
        << QStringList{"--tcp", "0", "--link", "/tmp/x"} << 2 << QByteArray("--link");
    QTest::newRow("tcp packing unknown")
        << QStringList{"--tcp", "0", "--tcp-packing=word"} << 2 << QByteArray("character or reply");
    QTest::newRow("tcp packing without tcp")
        << QStringList{"--tcp-packing", "reply"} << 2 << QByteArray("goes with --tcp");
    QTest::newRow("no such device")
        << QStringList{"--device", "/nonexistent/tty"} << 1 << QByteArray("/nonexistent/tty");
}

void TestProcess::commandLine() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, says);
    QProcess sim;
    sim.start(qEnvironmentVariable("FP0SIM"), args);
    // A wrong command line that was accepted would leave the simulator running, so this wait would
    // time out and fail the test.
    QVERIFY(sim.waitForFinished(3000));
    QCOMPARE(sim.exitCode(), exitCode);
    const QByteArray err = sim.readAllStandardError();
    QVERIFY((sim.readAllStandardOutput() + err).contains(says));
    // A usage error is a single line on stderr. The text searched for above may be on either
    // stream, so only this check ties the message to stderr.
    if (exitCode == 2) {
        QCOMPARE(err.count('\n'), 1);
    }
}

void TestProcess::startsServesAndStops() {
    sim::SimProcess sim({QStringLiteral("--no-pacing")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    QCOMPARE(QFileInfo(sim.linkPath()).symLinkTarget(), sim.slavePath());
    QCOMPARE(sim.command(QStringLiteral("get pty")), QStringLiteral("ok ") + sim.slavePath());
    // Its stdin is closed already; it must still be there.
    QThread::msleep(100);
    QVERIFY(sim.isRunning());

    SerialEnd client(sim.linkPath());
    QVERIFY2(client.isOpen(), qPrintable(client.errorString()));
    client.write(kStatus);
    QCOMPARE(client.read(2000).bytes, kStatusReply);

    // The exit code shows a clean end, and the checks after it need the process to be gone, since
    // the link and the control socket are removed on the way out.
    QCOMPARE(sim.stop(), 0);
    // QFileInfo::exists follows links and reports false for one whose target is gone, so a link
    // left behind would slip through without the isSymLink test.
    QVERIFY(!QFileInfo::exists(sim.linkPath()) && !QFileInfo(sim.linkPath()).isSymLink());
    QVERIFY(!QFileInfo::exists(sim.controlPath()));
}

void TestProcess::sigintRemovesTheLink() {
    sim::SimProcess sim;
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    QCOMPARE(::kill(pid_t(sim.processId()), SIGINT), 0);
    // Polls for up to 3 s (300 rounds of 10 ms), because kill returns before the process has acted
    // on the signal.
    for (int i = 0; i < 300 && QFileInfo(sim.linkPath()).isSymLink(); ++i) {
        QThread::msleep(10);
    }
    QVERIFY(!QFileInfo(sim.linkPath()).isSymLink());
    QVERIFY(!QFileInfo::exists(sim.controlPath()));
}

// The row names give the characters in the request plus those in the reply, the two lengths the
// expected times come from. The rows vary the rate, the scan time and the lengths.
void TestProcess::pacing_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<int>("scanMs");
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<int>("replyLength");
    QTest::newRow("RT, 9 + 25") << 9600 << 2 << kStatus << 25;
    QTest::newRow("DT poll, 20 + 29") << 9600 << 2 << QByteArray("%01#RDD000000000451\r") << 29;
    QTest::newRow("R poll, 51 + 17")
        << 9600 << 2 << QByteArray("%01#RCP8R0000R0001R0002R0003R0004R0005R0006R00077E\r") << 17;
    QTest::newRow("RT, scan 20 ms") << 9600 << 20 << kStatus << 25;
    QTest::newRow("RT, scan 0") << 9600 << 0 << kStatus << 25;
    QTest::newRow("RT at 2400") << 2400 << 2 << kStatus << 25;
    QTest::newRow("RT at 19200") << 19200 << 2 << kStatus << 25;
    QTest::newRow("RT at 115200") << 115200 << 2 << kStatus << 25;
}

// Measures one exchange twice, with the simulator's own trace stamps and with the client's clock.
// A pty passes bytes on at once, so the time a real line would take exists only because the
// simulator waits, and this checks that it does.
void TestProcess::pacing() {
    QFETCH(int, baud);
    QFETCH(int, scanMs);
    QFETCH(QByteArray, frame);
    QFETCH(int, replyLength);
    const double charUs = 11e6 / baud;
    sim::SimProcess sim({QStringLiteral("--scan-ms"), QString::number(scanMs),
                         QStringLiteral("--baud"), QString::number(baud)});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    SerialEnd client(sim.linkPath());
    QVERIFY(client.isOpen());
    // The client's end at the line's rate: at another, fp0sim hears only noise.
    termios t{};
    QCOMPARE(tcgetattr(client.fd(), &t), 0);
    // A rate not listed falls through to B9600, so a new rate in pacing_data needs its own case
    // here.
    const speed_t speed = baud == 2400     ? B2400
                          : baud == 19200  ? B19200
                          : baud == 115200 ? B115200
                                           : B9600;
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
    QCOMPARE(tcsetattr(client.fd(), TCSANOW, &t), 0);

    const qint64 sent = client.write(frame);
    const Arrival reply = client.read(2000);
    QCOMPARE(reply.bytes.size(), replyLength);

    const auto trace = sim.trace();
    // One request and one reply give two records, the received frame first.
    QCOMPARE(trace.size(), 2);
    const sim::TraceRecord& rx = trace[0];
    const sim::TraceRecord& tx = trace[1];
    QVERIFY(rx.rx && !tx.rx);
    QCOMPARE(rx.text, frame);
    QCOMPARE(tx.text, reply.bytes);

    // The reply may start only after the whole request would have crossed the line and one scan
    // has passed. For the status poll at 9600 with a 2 ms scan that is 9 * 1145.8 + 2000 = about
    // 12,312 microseconds.
    const double floorUs = double(frame.size()) * charUs + scanMs * 1000.0;
    // From the first character to the last there is one gap fewer than there are characters, so 25
    // characters at 9600 span 24 * 1145.8 = 27,500 microseconds.
    const double lineUs = (replyLength - 1) * charUs;
    const double simStartUs = us(tx.firstUs - rx.firstUs);
    const double simSpanUs = us(tx.lastUs - tx.firstUs);
    const double clientStartUs = us(reply.firstUs - sent);
    const double clientSpanUs = us(reply.lastUs - reply.firstUs);
    qInfo("%s: reply starts %.2f ms after the request (floor %.2f), its %d characters take %.2f ms"
          " on the sim (line %.2f) and %.2f ms at the client, in %d reads; %.2f ms in all",
          QTest::currentDataTag(), simStartUs / 1000, floorUs / 1000, replyLength, simSpanUs / 1000,
          lineUs / 1000, clientSpanUs / 1000, reply.reads, us(reply.lastUs - sent) / 1000);

    // Never early, by the simulator's own clock and by ours.
    QVERIFY(simStartUs >= floorUs - 1000);
    QVERIFY(clientStartUs >= floorUs - 1000);
    QVERIFY(simSpanUs >= lineUs - 1000);
    // The client may read late, never early: only its lower bounds from the send are sound.
    QVERIFY(us(reply.lastUs - sent) >= floorUs + lineUs - 1000);
    // A character at a time, not in one lump (at the fastest rates a read may take several).
    QVERIFY(reply.reads >= (baud <= 19200 ? replyLength / 2 : 3));
    // Loose: a slow machine may be late, but not by whole seconds.
    QVERIFY(us(reply.lastUs - sent) < floorUs + lineUs + 500000);
}

// Both requests go out in one write, so the simulator has to split them at the CR, queue the
// second and answer in order. The trace shows both received before the first reply starts.
void TestProcess::backToBackFramesDoNotOverlap() {
    sim::SimProcess sim;
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    SerialEnd client(sim.linkPath());
    client.write(kStatus + "%01#RMP48\r");
    QCOMPARE(client.read(2000).bytes, kStatusReply);
    QCOMPARE(client.read(2000).bytes, QByteArray("%01$RM1F\r"));
    const auto trace = sim.trace();
    QCOMPARE(trace.size(), 4);
    QVERIFY(trace[0].rx && trace[1].rx && !trace[2].rx && !trace[3].rx);
    // The second reply waits for the first to leave the line.
    const double gapUs = us(trace[3].firstUs - trace[2].lastUs);
    qInfo("second reply starts %.2f ms after the last character of the first", gapUs / 1000);
    // With the tolerance taken off, the bound is 1145.8 - 1000 = 145.8 microseconds. It is still
    // above zero, so replies that overlap cannot pass.
    QVERIFY(gapUs >= kCharUs - 1000);
}

void TestProcess::unpacedIsOneWrite() {
    sim::SimProcess sim({QStringLiteral("--no-pacing")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    SerialEnd client(sim.linkPath());
    const qint64 sent = client.write(kStatus);
    const Arrival reply = client.read(2000);
    QCOMPARE(reply.bytes, kStatusReply);
    const auto trace = sim.trace();
    QCOMPARE(trace.size(), 2);
    qInfo("unpaced reply complete %.3f ms after the request", us(reply.lastUs - sent) / 1000);
    // The whole reply has one time stamp because it left in one write, and the client must get it
    // in a single read.
    QCOMPARE(trace[1].firstUs, trace[1].lastUs);
    QCOMPARE(reply.reads, 1);
}

// Takes its rows from the fault table, so a fault added there gets a row without a change here,
// but it also needs a case in the switch of `faults`.
void TestProcess::faults_data() {
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<int>("parameter");
    for (const auto& info : sim::kFaults) {
        if (info.fault == Fault::Hangup) {
            continue; // has its own test
        }
        // The values suit the time limits in `faults`: a 300 ms delay lies well inside its 3000 ms
        // read, 15 ms a character makes the trickle last at least 360 ms, and a copy after 50 ms
        // falls within the 200 ms looked at afterwards.
        const int parameter = info.fault == Fault::Error     ? 42
                              : info.fault == Fault::Delay   ? 300
                              : info.fault == Fault::Trickle ? 15
                              : info.fault == Fault::Repeat  ? 50
                                                             : 0;
        QTest::newRow(info.name.data()) << info.fault << parameter;
    }
}

void TestProcess::faults() {
    QFETCH(Fault, fault);
    QFETCH(int, parameter);
    // Unpaced, so that what is seen is the fault alone.
    sim::SimProcess sim({QStringLiteral("--no-pacing")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    SerialEnd client(sim.linkPath());
    QVERIFY(sim.armFault({fault, parameter}));

    const qint64 sent = client.write(kStatus);
    // A short wait once nothing more should come: the reply has no CR, or there is none.
    const Arrival got = client.read(fault == Fault::Delay ? 3000 : 1500, '\r');
    // The read before this ends at a CR, so whatever the fault sends behind the reply is collected
    // here.
    const Arrival after = client.readFor(200);
    const QByteArray& bytes = got.bytes;

    switch (fault) {
    case Fault::Silence:
        QVERIFY(bytes.isEmpty());
        break;
    case Fault::Error:
        QCOMPARE(bytes, QByteArray("%01!4203\r"));
        break;
    case Fault::BadCheck:
        QCOMPARE(bytes.size(), kStatusReply.size());
        // The first 22 characters are the reply text and the next two its check code. Only those
        // two may differ, so the client refuses the reply for its check code and nothing else.
        QCOMPARE(bytes.left(22), kStatusReply.left(22));
        QVERIFY(bytes.mid(22, 2) != kStatusReply.mid(22, 2));
        QVERIFY(QByteArray("0123456789ABCDEF").contains(bytes[23]));
        break;
    case Fault::Garbage:
        // With no CR to stop at, the first read runs to its time limit. Adding both parts makes
        // the length check independent of where the bytes were split.
        QCOMPARE(bytes.size() + after.bytes.size(), kStatusReply.size());
        QVERIFY(!bytes.contains('%') && !bytes.contains('\r'));
        break;
    case Fault::Truncate:
        // The reply breaks off after 12 of its 25 characters, without a CR.
        QCOMPARE(bytes + after.bytes, kStatusReply.left(12));
        break;
    case Fault::Extra:
        QCOMPARE(bytes, kStatusReply);
        // The length is given because the first byte is zero, which would otherwise end the
        // literal and leave an empty array.
        QCOMPARE(after.bytes, QByteArray("\x00\xFF", 2));
        break;
    case Fault::Delay:
        QCOMPARE(bytes, kStatusReply);
        qInfo("delayed reply came %.1f ms after the request", us(got.firstUs - sent) / 1000);
        QVERIFY(got.firstUs - sent >= parameter * 1000 - 1000);
        break;
    case Fault::Trickle: {
        QCOMPARE(bytes, kStatusReply);
        const auto trace = sim.trace();
        QCOMPARE(trace.size(), 2);
        const double spanMs = us(trace[1].lastUs - trace[1].firstUs) / 1000;
        // The pause lies between characters, so 25 characters have 24 pauses, and at 15 ms each
        // that is 360 ms.
        const double wanted = double((kStatusReply.size() - 1) * parameter);
        qInfo("trickled reply took %.1f ms (gaps alone %.0f ms) in %d reads", spanMs, wanted,
              got.reads);
        QVERIFY(spanMs >= wanted - 1);
        QVERIFY(us(got.lastUs - sent) / 1000 >= wanted - 1);
        // At least 12 reads for 25 characters: single characters may be merged by a slow client,
        // but one lump fails.
        QVERIFY(got.reads >= kStatusReply.size() / 2);
        break;
    }
    case Fault::Repeat:
        QCOMPARE(bytes, kStatusReply);
        QCOMPARE(after.bytes, kStatusReply); // 50 ms later, within the 200 ms looked at
        break;
    // Spelled out in place of a default, so that the compiler's switch warning can still point to
    // a fault without a case.
    case Fault::None:
    case Fault::Hangup:
        QFAIL("not a row of this test");
    }
    // For the other faults nothing may follow the reply. These four have their trailing bytes
    // checked in their own cases.
    if (fault != Fault::Garbage && fault != Fault::Truncate && fault != Fault::Extra &&
        fault != Fault::Repeat) {
        QVERIFY(after.bytes.isEmpty());
    }
    // Armed for one frame: the next one is answered as ever.
    QCOMPARE(sim.command(QStringLiteral("fault")), QStringLiteral("ok none"));
    client.write(kStatus);
    QCOMPARE(client.read(2000).bytes, kStatusReply);
}

// A frame for station 2 must neither be answered nor use up the count, so the report still says 2.
// The two polls that follow then use it up, and the third is answered as usual.
void TestProcess::faultCountsOnlyFramesForUs() {
    sim::SimProcess sim({QStringLiteral("--no-pacing")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    SerialEnd client(sim.linkPath());
    QCOMPARE(sim.command(QStringLiteral("fault error 60 2")), QStringLiteral("ok"));
    client.write("%02#RT02\r"); // not ours: no reply, and the fault stays armed
    QVERIFY(client.readFor(200).bytes.isEmpty());
    QCOMPARE(sim.command(QStringLiteral("fault")), QStringLiteral("ok error 60 2"));
    for (int i = 0; i < 2; ++i) {
        client.write(kStatus);
        QCOMPARE(client.read(2000).bytes, QByteArray("%01!6003\r"));
    }
    client.write(kStatus);
    QCOMPARE(client.read(2000).bytes, kStatusReply);
}

void TestProcess::lateErrorReplyHoldsTheLine() {
    // A PLC that answers the status poll's with a refusal past a 1 s timeout, while the next
    // request already waits: that one's reply comes after the late refusal, never before.
    sim::SimProcess sim;
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    SerialEnd client(sim.linkPath());
    QVERIFY(sim.armFault({Fault::Error, 53, 1, QStringLiteral("RT"), 1020}));
    QCOMPARE(sim.armedFault(), QStringLiteral("error 53 1 RT after 1020"));
    const qint64 sent = client.write(kStatus);
    // The refusal is due about 1032 ms after the request, so at 900 ms the line must still be
    // quiet. The mode request sent next then waits more than 100 ms behind it.
    QVERIFY(client.readFor(900).bytes.isEmpty());
    client.write("%01#RMR4A\r");
    const Arrival late = client.read(3000);
    QCOMPARE(late.bytes, errorReply(53));
    const Arrival next = client.read(3000);
    QCOMPARE(next.bytes, QByteArray("%01$RM1F\r"));
    const double floorUs = double(kStatus.size()) * kCharUs + 2000;
    qInfo("the refusal came %.1f ms after the request (floor %.1f + 1020)",
          us(late.firstUs - sent) / 1000, floorUs / 1000);
    // The `after` time is added to the moment an ordinary reply could start, not to the moment of
    // sending: about 12.3 ms for the request and the scan, plus 1020 ms.
    QVERIFY(us(late.firstUs - sent) >= floorUs + 1'020'000 - 1000);
    QVERIFY(us(late.firstUs - sent) < floorUs + 1'020'000 + 500'000);
    // The mode request that waited was carried out.
    QCOMPARE(sim.command(QStringLiteral("mode")), QStringLiteral("ok run"));
    QCOMPARE(sim.armedFault(), QStringLiteral("none"));
}

void TestProcess::repeatedReplyComesAgain() {
    sim::SimProcess sim;
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    SerialEnd client(sim.linkPath());
    QCOMPARE(sim.command(QStringLiteral("set WX0 0x00A5")), QStringLiteral("ok"));
    // Fields in order: the fault, its parameter (a pause of 15 ms), the count, the command aimed
    // at.
    QVERIFY(sim.armFault({Fault::Repeat, 15, 1, QStringLiteral("RCCX")}));
    // Words travel low byte first, so 0x00A5 in WX0 reads as A500 in the reply.
    const QByteArray xReply =
        "%01$RCA500" + QByteArray::fromStdString(sim::checkCode("%01$RCA500")) + "\r";
    client.write("%01#RCCY00000000**\r"); // not aimed at: answered once
    QCOMPARE(client.read(2000).bytes.left(6), QByteArray("%01$RC"));
    QVERIFY(client.readFor(100).bytes.isEmpty());
    client.write("%01#RCCX000000000D\r");
    QCOMPARE(client.read(2000).bytes, xReply);
    QCOMPARE(client.read(2000).bytes, xReply);
    const auto trace = sim.trace();
    // Two requests, one reply to the first and two to the second: the reply to RCCX is record 3
    // and its copy record 4.
    QCOMPARE(trace.size(), 5);
    const sim::TraceRecord& first = trace[3];
    const sim::TraceRecord& copy = trace[4];
    QVERIFY(!first.rx && !copy.rx);
    QCOMPARE(copy.text, first.text);
    // The copy starts 15 ms after the first has left the line, and is paced as it was.
    const double pauseUs = us(copy.firstUs - first.lastUs) - kCharUs;
    qInfo("copy started %.2f ms after the first reply ended; it took %.2f ms (first %.2f)",
          pauseUs / 1000, us(copy.lastUs - copy.firstUs) / 1000,
          us(first.lastUs - first.firstUs) / 1000);
    QVERIFY(pauseUs >= 15000 - 1000);
    QVERIFY(pauseUs < 15000 + 300000);
    QVERIFY(us(copy.lastUs - copy.firstUs) >= double(xReply.size() - 1) * kCharUs - 1000);
    // The copy counts as a sent reply of its own: one for RCCY and two for RCCX.
    QCOMPARE(sim.command(QStringLiteral("count tx")), QStringLiteral("ok 3"));
}

// Each row has a frame the fault must hit and one it must pass by. In the badcheck row the
// expected reply ends in 08 where the right check code is 09.
void TestProcess::aimedFaultHitsOnlyItsCommand_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QByteArray>("hit");
    QTest::addColumn<QByteArray>("missed"); // by the fault, and answered as ever
    QTest::addColumn<QByteArray>("hitReply");
    QTest::newRow("error 61 WCS") << "fault error 61 WCS" << QByteArray("%01#WCSR00201**\r")
                                  << QByteArray("%01#RCSR0020**\r") << errorReply(61);
    QTest::newRow("silence 2 WD") << "fault silence 2 WD" << QByteArray("%01#WDD00100001000A00**\r")
                                  << kStatus << QByteArray();
    QTest::newRow("badcheck RT") << "fault badcheck RT" << kStatus
                                 << QByteArray("%01#RDD000000000451\r")
                                 << QByteArray("%01$RT402303810000000008\r");
}

void TestProcess::aimedFaultHitsOnlyItsCommand() {
    QFETCH(QString, fault);
    QFETCH(QByteArray, hit);
    QFETCH(QByteArray, missed);
    QFETCH(QByteArray, hitReply);
    sim::SimProcess sim({QStringLiteral("--no-pacing")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    SerialEnd client(sim.linkPath());
    QCOMPARE(sim.command(fault), QStringLiteral("ok"));
    const QString armed = sim.armedFault();
    // Frames of other commands pass and do not count.
    for (int i = 0; i < 3; ++i) {
        client.write(missed);
        const QByteArray reply = client.read(2000).bytes;
        QVERIFY2(reply.startsWith("%01$") || reply.startsWith("%01!"), reply.constData());
        QVERIFY(reply.endsWith('\r'));
        QCOMPARE(sim.armedFault(), armed);
    }
    // The count is the last word but one of the report: "silence 2 WD" gives 2. This holds only
    // while each row names a command and has no `after` clause.
    const int count = armed.section(QLatin1Char(' '), -2, -2).toInt();
    for (int i = 0; i < count; ++i) {
        client.write(hit);
        // Silence can only be shown by waiting, so that row waits a short 300 ms, while a real
        // reply gets up to 2000.
        QCOMPARE(client.read(hitReply.isEmpty() ? 300 : 2000).bytes, hitReply);
    }
    QCOMPARE(sim.armedFault(), QStringLiteral("none"));
    // With the count used up, the same frame must get a normal reply, so the fault and not the
    // frame caused what came before.
    client.write(hit);
    const QByteArray after = client.read(2000).bytes;
    QVERIFY(after.startsWith("%01$"));
}

// Shows at which point a fault takes effect. Silence and error stop the request before it changes
// memory, while truncate only spoils the reply, after Y0 has been set.
void TestProcess::refusedRequestsAreNotExecuted_data() {
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("y0");
    QTest::newRow("silence: the request was not heard") << "fault silence"
                                                        << "ok 0";
    QTest::newRow("error: the request was refused") << "fault error 42"
                                                    << "ok 0";
    QTest::newRow("truncate: executed, the reply broke") << "fault truncate"
                                                         << "ok 1";
}

void TestProcess::refusedRequestsAreNotExecuted() {
    QFETCH(QString, fault);
    QFETCH(QString, y0);
    sim::SimProcess sim({QStringLiteral("--no-pacing")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    SerialEnd client(sim.linkPath());
    QCOMPARE(sim.command(fault), QStringLiteral("ok"));
    client.write("%01#WCSY0000128\r");
    client.readFor(200);
    // Makes sure the request has arrived before Y0 is read. Otherwise a 0 could just mean that it
    // had not got there yet.
    QVERIFY(sim.waitForRx(1));
    QCOMPARE(sim.command(QStringLiteral("get Y0")), y0);
}

// The fault cuts the reply after 12 of its 25 characters and then hangs up. The simulator moves to
// a new pty and points the same link at it, so a client that knows only the link path finds the
// line again.
void TestProcess::hangupRepointsTheLink() {
    sim::SimProcess sim({QStringLiteral("--no-pacing")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    const QString before = QFileInfo(sim.linkPath()).symLinkTarget();
    SerialEnd client(sim.linkPath());
    QCOMPARE(sim.command(QStringLiteral("fault hangup")), QStringLiteral("ok"));
    client.write(kStatus);
    const Arrival got = client.read(2000);
    QCOMPARE(got.bytes, kStatusReply.left(12));
    QVERIFY(client.hungUp());

    QCOMPARE(sim.command(QStringLiteral("get hangups")), QStringLiteral("ok 1"));
    const QString pty = sim.command(QStringLiteral("get pty")).mid(3);
    // The link and the control channel must name the same new pty, or a client reopening the link
    // would end up elsewhere.
    QCOMPARE(QFileInfo(sim.linkPath()).symLinkTarget(), pty);
    QVERIFY(pty != before); // the old one is still held open by our client
    qInfo("hung up %s, link now points to %s", qPrintable(before), qPrintable(pty));

    // What a client does: close, open the same link again, and carry on.
    client.close();
    SerialEnd again(sim.linkPath());
    QVERIFY2(again.isOpen(), qPrintable(again.errorString()));
    again.write(kStatus);
    QCOMPARE(again.read(2000).bytes, kStatusReply);
}

void TestProcess::reopenKeepsServingAndIdles() {
    sim::SimProcess sim({QStringLiteral("--demo")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    // The client is closed at the end of each round, so the simulator sees its line hung up three
    // times and must answer on the same link each time.
    for (int round = 0; round < 3; ++round) {
        SerialEnd client(sim.linkPath());
        QVERIFY(client.isOpen());
        client.write(kStatus);
        QCOMPARE(client.read(2000).bytes, kStatusReply);
    }
    // Nobody has the line open now; a poll loop that spun on the hang-up would burn a core.
    const double before = cpuSeconds(sim.processId());
    QThread::msleep(1000);
    const double used = cpuSeconds(sim.processId()) - before;
    qInfo("CPU used in one idle second with the line closed: %.3f s", used);
    // If both CPU readings failed with the same negative value, their difference would be 0 and
    // pass the next check, so the reading itself is checked too.
    QVERIFY(before >= 0);
    // A spinning loop would use close to 1 s of CPU in that second. The limit of 0.2 leaves room
    // for the demo, which goes on running.
    QVERIFY(used < 0.2);
}

void TestProcess::stdinIsAControlChannel() {
    QProcess sim;
    sim.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    sim.start(qEnvironmentVariable("FP0SIM"), {QStringLiteral("--no-pacing")});
    QVERIFY(sim.waitForStarted());
    // A failed QVERIFY returns from the test at once, so the guard is what ends the child on those
    // paths.
    const auto reap = qScopeGuard([&sim] {
        sim.kill();
        sim.waitForFinished();
    });
    sim.write("get pty\nmode prog\nmode\nhelp\nset DT3 77\n");
    sim.closeWriteChannel();
    QByteArray out;
    // A reply can arrive in pieces, so output is collected until the end of the last answer shows,
    // or until 3 s pass with nothing new.
    while (!out.contains("ok\n.\n") && !out.endsWith(".\nok\n") && sim.waitForReadyRead(3000)) {
        out += sim.readAll();
    }
    const QList<QByteArray> lines = out.split('\n');
    QVERIFY2(lines.size() > 5, out.constData());
    QVERIFY(lines[0].startsWith("/dev/"));
    QCOMPARE(lines[1], "ok " + lines[0]);
    QCOMPARE(lines[2], QByteArray("ok"));
    QCOMPARE(lines[3], QByteArray("ok prog"));
    // "ok+" opens an answer of several lines, which a line with a single dot closes. The plain
    // "ok" after that dot belongs to the `set`.
    QVERIFY(lines[4].startsWith("ok+"));
    QVERIFY(out.endsWith(".\nok\n"));
    // End of stdin is not the end of the simulator, and the line still works.
    QVERIFY(!sim.waitForFinished(200));
    SerialEnd client(QString::fromLocal8Bit(lines[0]));
    client.write("%01#RDD0000300003**\r");
    // 77 is 0x4D and goes out low byte first as 4D00, followed by its check code 66. This also
    // shows that the last command on stdin was carried out.
    QCOMPARE(client.read(2000).bytes, QByteArray("%01$RD4D0066\r"));
    sim.terminate();
    QVERIFY(sim.waitForFinished(3000));
    QCOMPARE(sim.exitCode(), 0);
}

void TestProcess::servesWithStandardFdsClosed() {
    // As some launchers start it: with no stdin, stdout or stderr at all. Without its
    // /dev/null in their place the pty or the socket would take those numbers, and the path
    // line would go out on the line.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("com1"));
    const QString control = dir.filePath(QStringLiteral("ctl"));
    QProcess sim;
    // The modifier runs in the child between fork and exec, where only async-signal-safe calls
    // such as close may be used.
    sim.setChildProcessModifier([] {
        ::close(0);
        ::close(1);
        ::close(2);
    });
    sim.start(qEnvironmentVariable("FP0SIM"),
              {QStringLiteral("--link"), link, QStringLiteral("--control"), control});
    QVERIFY(sim.waitForStarted());
    const auto reap = qScopeGuard([&sim] {
        sim.terminate();
        sim.waitForFinished(3000);
    });
    QDeadlineTimer deadline(5000);
    // With stdout closed there is no path line to wait for, so the link and the control socket
    // appearing are the sign that the simulator is ready. Both are awaited for up to 5 s.
    while (!(QFileInfo(link).isSymLink() && QFileInfo::exists(control)) && !deadline.hasExpired()) {
        QThread::msleep(5);
    }
    QVERIFY(QFileInfo(link).isSymLink());
    SerialEnd client(link);
    QVERIFY(client.isOpen());
    QVERIFY(client.readFor(100).bytes.isEmpty()); // no path line on the line
    client.write(kStatus);
    QCOMPARE(client.read(2000).bytes, kStatusReply);
    sim.terminate();
    QVERIFY(sim.waitForFinished(3000));
    QCOMPARE(sim.exitCode(), 0);
}

void TestProcess::servesADevice() {
    // A pty slave stands in for a serial device; the test plays the far end on the master.
    PtyPair cable;
    QVERIFY(cable.isOpen());
    sim::SimProcess sim({QStringLiteral("--device"), cable.slavePath(),
                         QStringLiteral("--no-pacing"), QStringLiteral("--baud=19200")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    QCOMPARE(sim.slavePath(), cable.slavePath());
    // Set to the rate asked for (the master reports the slave's settings; a pty keeps no
    // parity, so only the size and the stop bits show).
    termios t{};
    QCOMPARE(tcgetattr(cable.masterFd(), &t), 0);
    QCOMPARE(cfgetospeed(&t), speed_t(B19200));
    // Masking both fields checks them together: CS8 alone means 8 data bits and, with CSTOPB
    // clear, one stop bit.
    QCOMPARE(t.c_cflag & (CSIZE | CSTOPB), tcflag_t(CS8));
    QVERIFY(cable.write(kStatus));
    QCOMPARE(cable.readUntil('\r', 2000), kStatusReply);
}

void TestProcess::demoLives() {
    sim::SimProcess sim({QStringLiteral("--demo"), QStringLiteral("--no-pacing")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    const QString x0 = sim.command(QStringLiteral("get WX0"));
    QThread::msleep(1100);
    SerialEnd client(sim.linkPath());
    client.write("%01#RCCX000000000D\r");
    const QByteArray x = client.read(2000).bytes;
    QCOMPARE(x.size(), 13);
    // Two steps of the walking pattern later the inputs are not what they were.
    QVERIFY(QStringLiteral("ok %1").arg(x.mid(6, 2).toInt(nullptr, 16)) != x0);
    QVERIFY(sim.command(QStringLiteral("get DT0")) != QStringLiteral("ok 0"));
    // The timer runs on the line's clock: EV0 counts down from SV0.
    client.write("%01#RK00000000**\r");
    const QByteArray ev = client.read(2000).bytes;
    // The two EV0 readings must lie far enough apart for the timer to have moved, or equal replies
    // would say nothing.
    QThread::msleep(250);
    client.write("%01#RK00000000**\r");
    const QByteArray later = client.read(2000).bytes;
    QVERIFY(ev.startsWith("%01$RK") && later.startsWith("%01$RK"));
    QVERIFY2(ev != later, ev.constData());
    // PROG: outputs off, the program stops.
    client.write("%01#RMP48\r");
    QCOMPARE(client.read(2000).bytes, QByteArray("%01$RM1F\r"));
    // Read after the switch to PROG, so that a last change by the running program is already in
    // it. The wait that follows is as long as the one in which DT0 moved away from 0 earlier.
    const QString dt0 = sim.command(QStringLiteral("get DT0"));
    QThread::msleep(1100);
    QCOMPARE(sim.command(QStringLiteral("get DT0")), dt0);
    QCOMPARE(sim.command(QStringLiteral("get WY0")), QStringLiteral("ok 0"));
}

// The areas as a client on the pty meets them, with the demo running and the scan paced.
void TestProcess::everyAreaOnTheLine_data() {
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("reply"); // without its check code and CR
    QTest::newRow("R9010 always on") << QByteArray("%01#RCSR9010**\r") << QByteArray("%01$RC1");
    QTest::newRow("R9011 always off") << QByteArray("%01#RCSR9011**\r") << QByteArray("%01$RC0");
    // Asks for three words, DT9022 to DT9024. Each comes as 1400, low byte first, which is 0x0014
    // = 20 tenths of a millisecond, or 2 ms.
    QTest::newRow("scan time 2 ms: now, least, most")
        << QByteArray("%01#RDD0902209024**\r") << QByteArray("%01$RD140014001400");
    // 1E00 is 0x001E with the low byte first, so the timer is set to 30. The counter in the next
    // row is set to 4 in the same form.
    QTest::newRow("SV0 of the demo's timer")
        << QByteArray("%01#RS00000000**\r") << QByteArray("%01$RS1E00");
    QTest::newRow("SV100 of the demo's counter")
        << QByteArray("%01#RS01000100**\r") << QByteArray("%01$RS0400");
    QTest::newRow("LD written") << QByteArray("%01#WDL0012700127FFFF**\r") << QByteArray("%01$WD");
    QTest::newRow("WCS to X refused") << QByteArray("%01#WCSX00001**\r") << QByteArray("%01!61");
    QTest::newRow("C16 has no FL") << QByteArray("%01#RDF0000000000**\r") << QByteArray("%01!61");
}

void TestProcess::everyAreaOnTheLine() {
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, reply);
    sim::SimProcess sim({QStringLiteral("--demo")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    SerialEnd client(sim.linkPath());
    client.write(frame);
    // The check code comes from the simulator's own function, so these rows test only the reply
    // text. The function itself is held in check by replies written out in full, such as
    // kStatusReply.
    const QByteArray expected =
        reply + QByteArray::fromStdString(sim::checkCode(reply.toStdString())) + '\r';
    QCOMPARE(client.read(2000).bytes, expected);
}

// No application object is created, so no event loop runs. The QProcess children here are driven
// by their blocking waitFor calls, and code that relied on queued signals would not get them.
QTEST_APPLESS_MAIN(TestProcess)
#include "test_process.moc"
