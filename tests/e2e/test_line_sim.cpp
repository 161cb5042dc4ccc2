// The line as it survives the field, against fp0sim on real ptys: a port missing at start is
// taken up when the device appears, a line whose far end hangs up is taken up again behind the
// same path, a second window on a port in use is told so while the first keeps its line, and
// stray bytes before each reply do not break the link. Times are deadlines of behaviour; the
// figures are printed for the record.
#include "app/windowfixture.h"
#include "link/qserialdevice.h"
#include "panel/panelwindow.h"
#include "simwindow.h"
#include "support/monotonic.h"
#include "support/ptypair.h"
#include "support/serialend.h"
#include "support/simprocess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <unistd.h>

namespace {

const QString kLinkOk = wording::Wording::linkStatus(exchange::LinkStatus::Ok);
const QString kPortMissing = wording::Wording::linkStatus(exchange::LinkStatus::PortMissing);
// What "taken up at once" means to the operator: the tries come about once a second.
constexpr qint64 kTakeUpUs = 1'500'000;

// Com1 behind a symlink of the test's own, which it points at whichever simulator it likes.
struct Rig {
    QTemporaryDir dir;
    QString com1 = dir.filePath(QStringLiteral("com1"));
    RecordingMessages messages;
    panel::PanelWindow window{std::make_unique<linklayer::QSerialDevice>(),
                              [this](int n) { return n == 1 ? com1 : QString(); }, messages};

    // Points Com1 at `target` in one step, as a device node appears; returns when it did.
    qint64 pointAt(const QString& target) {
        const QString fresh = dir.filePath(QStringLiteral("com1.new"));
        QFile::remove(fresh);
        if (!QFile::link(target, fresh) || ::rename(QFile::encodeName(fresh).constData(),
                                                    QFile::encodeName(com1).constData()) != 0) {
            qFatal("cannot point %s at %s", qPrintable(com1), qPrintable(target));
        }
        return monotonicUs();
    }
};

// One control line that must succeed; returns what follows "ok ".
QString must(sim::SimProcess& sim, const QString& line) {
    const QString reply = sim.command(line);
    if (!reply.startsWith(u"ok")) {
        qWarning("fp0sim refused '%s': %s", qPrintable(line), qPrintable(reply));
    }
    return reply.mid(3);
}

// When the simulator first heard a frame, by its own clock (CLOCK_MONOTONIC, like ours); 0 if
// it has heard none within the time.
qint64 firstFrameUs(sim::SimProcess& sim, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    do {
        for (const sim::TraceRecord& e : sim.trace()) {
            if (e.rx) {
                return e.firstUs;
            }
        }
        QTest::qWait(20);
    } while (!deadline.hasExpired());
    return 0;
}

} // namespace

class TestLineSim : public QObject {
    Q_OBJECT
private slots:
    void portMissingAtStartTakenUp();
    void hangUpTakenUpBehindSamePath_data();
    void hangUpTakenUpBehindSamePath();
    void secondWindowOnPortInUse();
    void strayByteBeforeEachReply_data();
    void strayByteBeforeEachReply();
    void stationSevenAnswersItsOwnFrames();
};

void TestLineSim::portMissingAtStartTakenUp() {
    Rig rig;
    rig.window.start();
    QCOMPARE(rig.messages.shown.size(), 1);
    QCOMPARE(rig.window.line.errorKind(), linklayer::ErrorKind::NoSuchDevice);
    QCOMPARE(rig.messages.shown[0],
             wording::Wording::portError(1, rig.com1, linklayer::ErrorKind::NoSuchDevice,
                                         rig.window.line.errorText()));
    QTest::qWait(700); // some tries come to nothing first
    QCOMPARE(rig.window.ui.linkStatus->text(), kPortMissing);

    sim::SimProcess sim({QStringLiteral("--no-pacing")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    must(sim, QStringLiteral("set DT0 4321"));
    const qint64 appeared = rig.pointAt(sim.linkPath());
    const qint64 first = firstFrameUs(sim, 5000);
    QVERIFY2(first > 0, "the port was never taken up");
    qInfo("taken up %.0f ms after the device appeared", double(first - appeared) / 1000);
    QVERIFY(first - appeared <= kTakeUpUs);
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.ui.registerBoxes[0]->text(), QStringLiteral("4321"), 3000);
    QCOMPARE(rig.window.ui.linkStatus->text(), kLinkOk);
    QCOMPARE(rig.messages.shown.size(), 1); // no box for the tries nor for the success
}

void TestLineSim::hangUpTakenUpBehindSamePath_data() {
    QTest::addColumn<bool>("killed");
    QTest::newRow("fp0sim killed, a new one started") << true;
    QTest::newRow("hang-up fault, the link re-pointed") << false;
}

void TestLineSim::hangUpTakenUpBehindSamePath() {
    QFETCH(bool, killed);
    Rig rig;
    auto first = std::make_unique<sim::SimProcess>();
    QVERIFY2(first->isRunning(), qPrintable(first->errorString()));
    rig.pointAt(first->linkPath());
    rig.window.start();
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.ui.linkStatus->text(), kLinkOk, 3000);

    std::unique_ptr<sim::SimProcess> second;
    sim::SimProcess* serving = nullptr;
    qint64 back = 0;
    if (killed) {
        ::kill(pid_t(first->processId()), SIGKILL);
        // Killed, it leaves its link behind, at a pty number that the next pty of any test may
        // get; a pulled adapter's node goes with it.
        QFile::remove(first->linkPath());
        QTRY_COMPARE_WITH_TIMEOUT(rig.window.ui.linkStatus->text(), kPortMissing, 3000);
        QTest::qWait(300); // the window tries the dead link
        second = std::make_unique<sim::SimProcess>();
        QVERIFY2(second->isRunning(), qPrintable(second->errorString()));
        second->clearTrace();
        must(*second, QStringLiteral("set DT0 77"));
        back = rig.pointAt(second->linkPath());
        serving = second.get();
    } else {
        must(*first, QStringLiteral("set DT0 77"));
        must(*first, QStringLiteral("fault hangup"));
        QTRY_COMPARE_WITH_TIMEOUT(must(*first, QStringLiteral("get hangups")), QStringLiteral("1"),
                                  3000);
        back = monotonicUs(); // the new pty stands behind the link from here
        first->clearTrace();
        serving = first.get();
    }
    const qint64 heard = firstFrameUs(*serving, 5000);
    QVERIFY2(heard > 0, "the port was never taken up again");
    qInfo("taken up again %.0f ms after the device came back", double(heard - back) / 1000);
    QVERIFY(heard - back <= kTakeUpUs);
    QTRY_COMPARE_WITH_TIMEOUT(rig.window.ui.registerBoxes[0]->text(), QStringLiteral("77"), 3000);
    QCOMPARE(rig.window.ui.linkStatus->text(), kLinkOk);
    QVERIFY2(rig.messages.shown.isEmpty(), qPrintable(rig.messages.shown.join(u'\n')));
}

void TestLineSim::secondWindowOnPortInUse() {
    sim::SimProcess sim({QStringLiteral("--no-pacing")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    Rig first;
    first.pointAt(sim.linkPath());
    first.window.start();
    QTRY_COMPARE_WITH_TIMEOUT(first.window.ui.linkStatus->text(), kLinkOk, 3000);

    RecordingMessages messages;
    panel::PanelWindow second(
        std::make_unique<linklayer::QSerialDevice>(), [&](int) { return first.com1; }, messages);
    second.start();
    QCOMPARE(second.line.errorKind(), linklayer::ErrorKind::InUse);
    QCOMPARE(messages.shown.size(), 1);
    // The holder is this process (the first window's lock file), named with its PID.
    const linklayer::PortHolder holder = second.line.holder();
    QCOMPARE(holder.pid, QCoreApplication::applicationPid());
    QCOMPARE(holder.name, QStringLiteral("test_line_sim"));
    QVERIFY(!holder.lockFile.isEmpty());
    QCOMPARE(messages.shown[0],
             wording::Wording::portError(1, first.com1, linklayer::ErrorKind::InUse, QString(),
                                         9600, holder));

    // The first keeps its line: it goes on polling and sees what changes.
    must(sim, QStringLiteral("set DT0 555"));
    QTRY_COMPARE_WITH_TIMEOUT(first.window.ui.registerBoxes[0]->text(), QStringLiteral("555"),
                              3000);
    QCOMPARE(first.window.ui.linkStatus->text(), kLinkOk);
    QVERIFY(first.messages.shown.isEmpty());
}

namespace {

// A converter between the window and fp0sim that puts one byte before every reply, as a
// USB-RS-232/485 converter does when the line turns round.
class NoisyRelay : public QObject {
public:
    NoisyRelay(PtyPair& panelSide, SerialEnd& plcSide, char stray)
        : panel_(panelSide), plc_(plcSide), stray_(stray),
          fromPanel_(panelSide.masterFd(), QSocketNotifier::Read),
          fromPlc_(plcSide.fd(), QSocketNotifier::Read) {
        connect(&fromPanel_, &QSocketNotifier::activated, this, [this] {
            char buf[256];
            const ssize_t n = ::read(panel_.masterFd(), buf, sizeof buf);
            if (n > 0) {
                plc_.write(QByteArray(buf, n));
            }
        });
        connect(&fromPlc_, &QSocketNotifier::activated, this, [this] {
            char buf[256];
            const ssize_t n = ::read(plc_.fd(), buf, sizeof buf);
            QByteArray out;
            for (ssize_t i = 0; i < n; ++i) {
                if (buf[i] == '%') {
                    out += stray_;
                    ++strays;
                }
                out += buf[i];
            }
            if (!out.isEmpty()) {
                panel_.write(out);
            }
        });
    }
    int strays = 0;

private:
    PtyPair& panel_;
    SerialEnd& plc_;
    char stray_;
    QSocketNotifier fromPanel_;
    QSocketNotifier fromPlc_;
};

} // namespace

void TestLineSim::strayByteBeforeEachReply_data() {
    QTest::addColumn<char>("stray");
    QTest::newRow("0x00") << '\x00';
    QTest::newRow("0xFF") << '\xFF';
}

void TestLineSim::strayByteBeforeEachReply() {
    QFETCH(char, stray);
    sim::SimProcess sim;
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    must(sim, QStringLiteral("set DT0 1234"));
    must(sim, QStringLiteral("set WY0 0x0001"));
    SerialEnd plc(sim.linkPath());
    QVERIFY2(plc.isOpen(), qPrintable(plc.errorString()));
    PtyPair pty;
    QVERIFY(pty.isOpen());
    NoisyRelay relay(pty, plc, stray);

    RecordingMessages messages;
    panel::PanelWindow window(
        std::make_unique<linklayer::QSerialDevice>(), [&](int) { return pty.slavePath(); },
        messages);
    window.start();
    QTRY_VERIFY_WITH_TIMEOUT(relay.strays >= 1, 5000); // replies go through the relay
    const auto taken = [&] {
        return window.ui.linkStatus->text() == kLinkOk &&
               window.ui.registerBoxes[0]->text() == u"1234" &&
               window.ui.outputLamps[0]->color() == panel::PanelWindow::kLampOn;
    };
    // By hand rather than QTRY_: an expected failure would wait three times as long.
    for (QDeadlineTimer deadline(3000); !taken() && !deadline.hasExpired();) {
        QTest::qWait(20);
    }
    QVERIFY(taken());
    QVERIFY(messages.shown.isEmpty());
}

void TestLineSim::stationSevenAnswersItsOwnFrames() {
    // A PLC at station 7: a window asking station 1 gets nothing, one asking station 7 polls it.
    for (const int station : {1, 7}) {
        SimWindowT<> w(
            {QStringLiteral("--station"), QStringLiteral("7"), QStringLiteral("--no-pacing")});
        QVERIFY2(w.sim.isRunning(), qPrintable(w.sim.errorString()));
        w.must(QStringLiteral("set DT0 4321"));
        panel::Choices c;
        c.station = station;
        w.window.setChoices(c);
        w.window.start();
        if (station == 7) {
            QTRY_COMPARE_WITH_TIMEOUT(w.window.ui.registerBoxes[0]->text(), QStringLiteral("4321"),
                                      3000);
            QCOMPARE(w.window.ui.linkStatus->text(), kLinkOk);
            QVERIFY(w.received().value(0).startsWith(u"%07#"));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(w.window.ui.linkStatus->text(),
                                      wording::Wording::linkStatus(exchange::LinkStatus::Failed),
                                      3000);
            QCOMPARE(w.window.ui.registerBoxes[0]->text(), QString());
        }
    }
}

QTEST_MAIN(TestLineSim)
#include "test_line_sim.moc"
