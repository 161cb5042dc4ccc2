// The faults of the line, one row each: the window in this process against fp0sim on a real pty.
// Every row checks what the link status and the lamps show, which frames went out, and three
// invariants: no value on the screen came from a reply to another frame; every command went on the
// wire exactly once (or was dropped by a timeout the window showed); the window keeps polling and
// stays near idle.
#include "faults/faultrig.h"

#include "exchange/scheduler.h"
#include "wording/wording.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QSerialPort>
#include <QTest>

using exchange::LinkStatus;
using faults::Command;
using faults::FaultRig;
using faults::PlcImage;

namespace {

enum class Scenario { Plain, Hangup, HeldPort, OtherPort };

struct Row {
    Scenario scenario = Scenario::Plain;
    const char* fault = "";     // fp0sim's fault line for the frame hit
    const char* followUp = "";  // and for the frame after it, if any
    const char* hit = "X";      // the frame hit: the X poll, or a command (W write, G read)
    const char* command = "W";  // placed during the faulted wait: W, G, or none
    const char* frames = "";    // what Com1 receives from the fault on, by frameName
    const char* otherPort = ""; // what Com2 receives, for the change of port
    int timeouts = 0;           // the failed link's status shown this many times
    bool written = true;        // the PLC took the write (W)
};

// Values no other poll's reply can decode to: the DT words hold letters and odd patterns, and
// R, X and Y each light a different set of lamps.
PlcImage imageA() {
    PlcImage p;
    p.dt = {12345, -21555, 7777, -1, 31313};
    p.r = 0xA5;
    p.x = 0x8421;
    p.y = 0x1248;
    p.run = true;
    p.reads = {4321, -1234};
    p.queries = {true, false};
    return p;
}

PlcImage imageB() {
    PlcImage p;
    p.dt = {-3, 999, 20000, -30000, 258};
    p.r = 0x3C;
    p.x = 0x0F0F;
    p.y = 0;
    p.run = false;
    p.reads = {-77, 77};
    p.queries = {false, true};
    return p;
}

QString statusText(LinkStatus status) {
    return panel::PanelWindow::linkStatusText(status);
}

// A write clicked while no port is open: refused at the click, nothing placed.
void clickWriteWithoutPort(panel::PanelWindow& window) {
    window.ui.registerAddress->setText(QString::number(faults::kWriteRegister));
    window.ui.registerValue->setText(QStringLiteral("1"));
    window.writeRegister();
    QVERIFY(!window.scheduler.requestPending());
}

bool everyStepShown(const FaultRig& rig, const std::array<qint64, 5>& since) {
    for (size_t i = 0; i < 5; ++i) {
        if (rig.displays[i] <= since[i]) {
            return false;
        }
    }
    return true;
}

} // namespace

Q_DECLARE_METATYPE(Row)

class TestFaults : public QObject {
    Q_OBJECT
private slots:
    void faultTable_data();
    void faultTable();
};

void TestFaults::faultTable_data() {
    QTest::addColumn<Row>("row");
    const auto add = [](const char* name, const Row& row) { QTest::newRow(name) << row; };

    // A write (W) placed during the faulted wait goes out as soon as the wait ends with a reply;
    // after a timeout, once a poll's reply has shown the line in step. Held behind a poll that
    // times out too, it is dropped as not sent.
    add("silence for 3 frames",
        {.fault = "silence 3", .frames = "X D D D R X Y T", .timeouts = 3, .written = false});
    add("error reply to a poll", {.fault = "error 42", .frames = "X W D R X Y T", .timeouts = 1});
    // The error reply ends the write's exchange; a read (G) placed meanwhile goes out next.
    add("error reply to a write", {.fault = "error 61",
                                   .hit = "W",
                                   .command = "G",
                                   .frames = "W G X Y T D",
                                   .written = false});
    add("wrong check code", {.fault = "badcheck", .frames = "X D W R X Y T", .timeouts = 1});
    add("garbage bytes", {.fault = "garbage", .frames = "X D W R X Y T", .timeouts = 1});
    add("truncated reply", {.fault = "truncate", .frames = "X D W R X Y T", .timeouts = 1});
    add("extra bytes after a reply", {.fault = "extra", .frames = "X W Y T D R"});
    // The X reply comes 100 ms after its wait timed out, while the DT poll that a 16-bit read
    // (G) waits behind is awaited; the DT reply follows 100 ms later and lets the read go.
    add("late reply after a timeout", {.fault = "delay 1100",
                                       .followUp = "delay 100",
                                       .command = "G",
                                       .frames = "X D G R X Y T",
                                       .timeouts = 1});
    // Here the DT reply follows the late one at once and the two arrive as one text: the late
    // one is passed over, and the DT reply after it is taken.
    add("late reply running into the next",
        {.fault = "delay 1100", .command = "", .frames = "X D R X Y T", .timeouts = 1});
    // The reply to a read of DT101 comes 100 ms after its wait timed out. A read of DT102 placed
    // during that wait awaits a reply of the same length and code, so the late one cannot be told
    // from its own: the second read must not go out until a reply of another kind has shown the
    // line to be in step. Here that is the DT poll: the late reply runs into its reply, is passed
    // over, and the DT reply after it lets the second read go.
    add("late reply to a read, another read placed", {.fault = "delay 1100",
                                                      .hit = "G",
                                                      .command = "G",
                                                      .frames = "G D G R X Y T",
                                                      .timeouts = 1});
    add("trickled reply", {.fault = "trickle 30", .frames = "X W Y T D R"});
    // A write clicked while the port is missing is refused at the click, with a box naming the
    // port, and never goes out, not even once the port is chosen again.
    add("hang-up mid-reply",
        {.scenario = Scenario::Hangup, .fault = "hangup", .command = "", .frames = "X D R X Y T"});
    add("port held by another process",
        {.scenario = Scenario::HeldPort, .command = "", .frames = "D R X Y T"});
    // Com2 is chosen while the X reply trickles in on Com1: the wait ends by its timeout, and
    // everything after goes to Com2, the write once a poll there has been answered.
    add("another port chosen mid-wait", {.scenario = Scenario::OtherPort,
                                         .fault = "trickle 100",
                                         .frames = "X",
                                         .otherPort = "D W R X Y T",
                                         .timeouts = 1});
}

void TestFaults::faultTable() {
    QFETCH(Row, row);
    const Scenario scenario = row.scenario;
    const QString fault = QString::fromUtf8(row.fault);
    const QString followUp = QString::fromUtf8(row.followUp);
    const QString hit = QString::fromUtf8(row.hit);
    const QString command = QString::fromUtf8(row.command);
    const QString frames = QString::fromUtf8(row.frames);
    const QString otherPort = QString::fromUtf8(row.otherPort);
    const int timeouts = row.timeouts;
    const bool written = row.written;

    const int sims = scenario == Scenario::OtherPort ? 2 : 1;
    FaultRig rig(sims, {QStringLiteral("--no-pacing")});
    QString why;
    QVERIFY2(rig.ready(&why), qPrintable(why));
    QVERIFY(rig.hold(0, imageA()));
    if (sims == 2) {
        QVERIFY(rig.hold(1, imageB()));
    }
    const QString heldDt100 = rig.must(0, QStringLiteral("get DT%1").arg(faults::kWriteRegister));
    panel::PanelWindow& window = rig.window();
    auto& ui = window.ui;
    const auto isOutstanding = [&] {
        return window.scheduler.outstanding().what != exchange::Scheduler::Outstanding::None;
    };

    QProcess holder;
    QString heldText;
    qint64 sentAtMs = 0; // when the faulted frame went out
    if (scenario == Scenario::HeldPort) {
        holder.start(qEnvironmentVariable("FP0PORTHOLD"), {rig.sim().linkPath()});
        QVERIFY2(holder.waitForReadyRead(5000), "the port holder did not start");
        QCOMPARE(holder.readLine().trimmed(), QByteArray("held"));
        // What the device layer says about the held port, in its own English, which the box
        // leaves out: it names the holder instead.
        QSerialPort probe(rig.sim().linkPath());
        QVERIFY(!probe.open(QIODevice::ReadWrite));
        heldText = probe.errorString();
        QVERIFY(!heldText.isEmpty());
        qInfo("the held port: %s", qPrintable(heldText));
    }

    if (scenario == Scenario::Hangup || scenario == Scenario::HeldPort) {
        // The cable stays out, or the port held, until the test says otherwise: the rows look
        // at the window between, so no automatic reopening meanwhile (the port keeper's own
        // tests cover that).
        window.portKeeper.setRetryInterval(60000);
    }
    window.start();
    if (scenario == Scenario::HeldPort) {
        // The box names the port and the program that holds it, in the window's words only.
        QCOMPARE(rig.messages.shown.size(), 1);
        QCOMPARE(rig.messages.shown[0],
                 wording::Wording::portError(1, window.portKeeper.device(),
                                             linklayer::ErrorKind::InUse, QString(), 9600,
                                             window.line.holder()));
        QVERIFY2(rig.messages.shown[0].contains(QString::number(holder.processId())),
                 qPrintable(rig.messages.shown[0]));
        QVERIFY2(!rig.messages.shown[0].contains(heldText), qPrintable(rig.messages.shown[0]));
        QVERIFY(!window.scheduler.portOpen());
        rig.markLog(0);
        clickWriteWithoutPort(window);
        QCOMPARE(rig.messages.shown.size(), 2);
        QVERIFY(rig.messages.shown[1].contains(QStringLiteral("Com1")));
        rig.runFor(300);
        QCOMPARE(ui.linkStatus->text(), statusText(LinkStatus::PortMissing));
        QCOMPARE(rig.receivedSinceMark(0), QStringList{}); // nothing is sent while it is held
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(5000));
        window.openChosenPort();
        QCOMPARE(rig.messages.shown.size(), 2);
    } else {
        QVERIFY(rig.messages.shown.isEmpty());
        QVERIFY2(rig.runUntil([&] { return everyStepShown(rig, {}); }, 5000), "no first cycle");
        QCOMPARE(ui.linkStatus->text(), statusText(LinkStatus::Ok));
        QVERIFY(rig.pauseBeforePoll(2)); // the X poll goes next
        for (int i = 0; i < sims; ++i) {
            rig.collect(i);
            rig.markLog(i);
        }
        QVERIFY(!rig.must(0, QStringLiteral("fault ") + fault).isEmpty());
        const auto commandOf = [](const QString& name) {
            return name == u"G" ? Command::Read : Command::Write;
        };
        if (hit != u"X") {
            rig.place(commandOf(hit));
        }
        QVERIFY(rig.runUntil(isOutstanding, 1000));
        sentAtMs = rig.nowMs();
        if (!command.isEmpty() && scenario != Scenario::Hangup) {
            rig.place(commandOf(command)); // queued behind the faulted wait
        }
        if (!followUp.isEmpty()) {
            rig.runFor(50); // the simulator has taken the first fault
            QVERIFY(!rig.must(0, QStringLiteral("fault ") + followUp).isEmpty());
        }
    }
    const qint64 timeoutsBefore = rig.timeouts;
    const qsizetype statusesBefore = rig.statuses.size();
    const auto displaysBefore = rig.displays;

    if (scenario == Scenario::Hangup) {
        QVERIFY2(rig.runUntil([&] { return !window.scheduler.portOpen(); }, 3000),
                 "no hang-up seen");
        QVERIFY(!window.line.isOpen());
        clickWriteWithoutPort(window);
        QCOMPARE(rig.messages.shown.size(), 1);
        QVERIFY(rig.messages.shown[0].contains(QStringLiteral("Com1")));
        // A port whose far end is gone must not flood the window with errors.
        const double cpu = rig.cpuPercentOver(1000);
        qInfo("CPU with the port missing: %.1f %%", cpu);
        QVERIFY2(cpu < 10, qPrintable(QString::number(cpu)));
        QCOMPARE(ui.linkStatus->text(), statusText(LinkStatus::PortMissing));
        const QStringList received = rig.receivedSinceMark(0);
        QVERIFY2(received == QStringList{QStringLiteral("X")}, qPrintable(received.join(u' ')));
        QTRY_COMPARE_WITH_TIMEOUT(rig.must(0, QStringLiteral("get hangups")), QStringLiteral("1"),
                                  3000);
        window.openChosenPort();                // the cable is back
        QCOMPARE(rig.messages.shown.size(), 1); // no box for the loss itself
    }
    if (scenario == Scenario::OtherPort) {
        rig.runFor(300); // a few characters of the X reply are in
        ui.portList->setCurrentIndex(1);
        window.openChosenPort();
        QVERIFY(rig.messages.shown.isEmpty());
    }

    const QStringList want = frames.split(u' ');
    const int lastSim = sims - 1;
    const QStringList wantLast = sims == 2 ? otherPort.split(u' ') : want;
    QVERIFY2(rig.runUntilReceived(lastSim, int(wantLast.size()), 10000),
             qPrintable(rig.receivedSinceMark(lastSim).join(u' ')));
    QVERIFY(rig.runUntil([&] { return rig.idle(); }, 3000));
    QVERIFY2(rig.misattributed == 0, qPrintable(rig.notes.join(u'\n')));
    QCOMPARE(rig.receivedSinceMark(0).mid(0, want.size()), want);
    if (sims == 2) {
        QCOMPARE(rig.receivedSinceMark(1).mid(0, wantLast.size()), wantLast);
    }

    // The link status: the timeouts, then the link shown working again.
    QCOMPARE(rig.timeouts - timeoutsBefore, timeouts);
    QCOMPARE(ui.linkStatus->text(), statusText(LinkStatus::Ok));
    const auto after = rig.statuses.mid(statusesBefore);
    const bool failedShown = std::any_of(
        after.begin(), after.end(), [](const auto& s) { return s.status == LinkStatus::Failed; });
    QCOMPARE(failedShown, timeouts > 0);
    if (failedShown && scenario == Scenario::Plain) {
        // One interval of the reply timer (1 s) after the faulted frame went out; at once for an
        // error reply, which ends the wait when it comes.
        const auto first = std::find_if(after.begin(), after.end(), [](const auto& s) {
            return s.status == LinkStatus::Failed;
        });
        const qint64 afterMs = first->atMs - sentAtMs;
        const bool refused = fault.startsWith(u"error");
        QVERIFY2(refused ? afterMs < 500 : afterMs >= 950 && afterMs < 1300,
                 qPrintable(QString::number(afterMs)));
    }

    // Every step shown again, each update checked against the simulator as it happened.
    QVERIFY(rig.runUntil([&] { return everyStepShown(rig, displaysBefore) && rig.idle(); }, 5000));
    QVERIFY2(rig.misattributed == 0, qPrintable(rig.notes.join(u'\n')));
    QCOMPARE(rig.stale, 0);
    QCOMPARE(ui.activityLamp->color(), panel::PanelWindow::kLampOn);

    // The write: on the wire once, ended, and in the PLC unless the fault refused it.
    for (int i = 0; i < sims; ++i) {
        rig.collect(i);
    }
    rig.verifyCommands();
    QVERIFY2(rig.commandFaults == 0, qPrintable(rig.notes.join(u'\n')));
    // Each command placed has ended: by its reply, by a timeout, or dropped unsent.
    const int placed = (hit != u"X") + !command.isEmpty();
    QCOMPARE(rig.commandsPlaced, placed);
    QCOMPARE(rig.commandsAnswered + rig.commandsTimedOut + rig.commandsDroppedUnsent, placed);
    const QString dt100 = rig.must(lastSim, QStringLiteral("get DT%1").arg(faults::kWriteRegister));
    QCOMPARE(dt100, command == u"W" && written ? QStringLiteral("1") : heldDt100);

    // Still polling, and near idle while it does.
    const qint64 before = rig.exchanges;
    const double cpu = rig.cpuPercentOver(1000);
    qInfo("%lld exchanges in the last second, CPU %.1f %%", rig.exchanges - before, cpu);
    QVERIFY(rig.exchanges - before >= 20);
    QVERIFY2(cpu < 25, qPrintable(QString::number(cpu)));
    QVERIFY2(rig.misattributed == 0, qPrintable(rig.notes.join(u'\n')));
}

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
