// The window in this process against fp0sim serving MEWTOCOL on TCP loopback: polls answered and
// shown, replies that come in many segments with pauses between them, fp0sim gone and started
// again on its port (taken up with no box), nothing listening (one box naming HOST:PORT), a
// frozen peer found by the reply timeout. And a pty line at 19200 baud, paced by both ends at
// that rate.
#include "app/windowfixture.h"
#include "link/portdevice.h"
#include "panel/panelwindow.h"
#include "protocol/builders.h"
#include "protocol/frame.h"
#include "support/simprocess.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QTcpServer>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <memory>
#include <vector>

namespace {

const QString kOk = wording::Wording::linkStatus(exchange::LinkStatus::Ok);
const QString kFailed = wording::Wording::linkStatus(exchange::LinkStatus::Failed);
const QString kClosed = wording::Wording::linkStatus(exchange::LinkStatus::ConnectionClosed);

// The window as fp0panel builds it, opening `target` at start.
struct Window {
    RecordingMessages messages;
    panel::PanelWindow window{std::make_unique<linklayer::PortDevice>(),
                              [](int) { return QString(); }, messages};

    explicit Window(const QString& target, int baud = 9600) {
        panel::Choices c;
        c.port = target;
        c.baud = baud;
        window.setChoices(c, true);
        window.start();
    }
    QString status() const { return window.ui.linkStatus->text(); }
};

// A loopback port that nothing listens at.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The poll step of each frame received (its index in the cycle), -1 for a frame that is no poll.
std::vector<int> pollSteps(const QList<sim::TraceRecord>& trace) {
    std::vector<QByteArray> polls;
    for (const auto& p : protocol::polls()) {
        polls.push_back(protocol::toWire(protocol::frame(p.text)));
    }
    std::vector<int> steps;
    for (const sim::TraceRecord& r : trace) {
        if (r.rx) {
            const auto it = std::find(polls.begin(), polls.end(), r.text);
            steps.push_back(it == polls.end() ? -1 : int(it - polls.begin()));
        }
    }
    return steps;
}

// Whole poll cycles in the trace, first poll to first poll, in ms.
std::vector<double> cycleMs(const QList<sim::TraceRecord>& trace) {
    const QByteArray first = protocol::toWire(protocol::frame(protocol::polls()[0].text));
    std::vector<double> cycles;
    qint64 last = 0;
    for (const sim::TraceRecord& r : trace) {
        if (r.rx && r.text == first) {
            if (last > 0) {
                cycles.push_back(double(r.firstUs - last) / 1000.0);
            }
            last = r.firstUs;
        }
    }
    return cycles;
}

// Frame and reply characters of one whole poll cycle, as fp0sim answers them by default.
qsizetype cycleCharacters(const QList<sim::TraceRecord>& trace) {
    const std::vector<int> steps = pollSteps(trace);
    qsizetype characters = 0;
    std::size_t rx = 0;
    bool counting = false;
    for (const sim::TraceRecord& r : trace) {
        if (r.rx) {
            const int step = steps[rx++];
            if (step == 0 && counting) {
                return characters;
            }
            counting = counting || step == 0;
        }
        if (counting) {
            characters += r.text.size();
        }
    }
    return 0;
}

// Runs the event loop itself until `done` holds (looked at every 20 ms) or `timeoutMs` pass; true
// if it held. QTest's waits sleep between their passes of the loop, which would stretch the
// window's gaps.
template <typename Done> bool runUntil(Done done, int timeoutMs) {
    QEventLoop loop;
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, &loop, [&] {
        if (done()) {
            loop.quit();
        }
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    look.start(20);
    loop.exec();
    return done();
}

// Stops the process for as long as it lives, continues it when it goes, whatever the test's end.
struct Frozen {
    qint64 pid;
    explicit Frozen(qint64 p) : pid(p) { ::kill(pid_t(pid), SIGSTOP); }
    ~Frozen() { thaw(); }
    void thaw() {
        if (pid > 0) {
            ::kill(pid_t(pid), SIGCONT);
            pid = 0;
        }
    }
};

} // namespace

class TestTcpSim : public QObject {
    Q_OBJECT
private slots:
    void pollsShowTheSimulatorsValues();
    void repliesInSegmentsWithPauses();
    void simulatorBackOnItsPortTakenUpWithoutBox_data();
    void simulatorBackOnItsPortTakenUpWithoutBox();
    void nothingListeningOneBoxNamingEndpoint();
    void frozenPeerEndsInReplyTimeout();
    void ptyAt19200();
};

void TestTcpSim::pollsShowTheSimulatorsValues() {
    sim::SimProcess sim(sim::SimProcess::Launch::onTcp(QStringLiteral("0")));
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    for (const char* line :
         {"set WX0 0x8001", "set R5 1", "set DT0 100", "set DT2 -1", "set DT4 32767"}) {
        QVERIFY2(sim.command(QString::fromLatin1(line)).startsWith(u"ok"), line);
    }
    Window w(sim.slavePath()); // tcp://HOST:PORT, as fp0sim printed it
    auto& ui = w.window.ui;
    QTRY_COMPARE_WITH_TIMEOUT(ui.registerBoxes[4]->text(), QStringLiteral("32767"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(ui.inputLamps[15]->color(), panel::PanelWindow::kLampOn, 3000);
    QCOMPARE(ui.registerBoxes[0]->text(), QStringLiteral("100"));
    QCOMPARE(ui.registerBoxes[2]->text(), QStringLiteral("-1"));
    for (int i = 0; i < 16; ++i) {
        QCOMPARE(ui.inputLamps[i]->color(),
                 (i == 0 || i == 15) ? panel::PanelWindow::kLampOn : panel::PanelWindow::kLampOff);
    }
    QCOMPARE(ui.relayLamps[5]->color(), panel::PanelWindow::kLampOn);
    QCOMPARE(w.status(), kOk);
    QCOMPARE(sim.command(QStringLiteral("get connections")), QStringLiteral("ok 1"));
    // What the operator sees follows the PLC.
    QVERIFY(sim.command(QStringLiteral("set DT4 -7")).startsWith(u"ok"));
    QTRY_COMPARE_WITH_TIMEOUT(ui.registerBoxes[4]->text(), QStringLiteral("-7"), 3000);
    QCOMPARE(w.messages.shown, QStringList{});
}

void TestTcpSim::repliesInSegmentsWithPauses() {
    sim::SimProcess sim(sim::SimProcess::Launch::onTcp(QStringLiteral("0")));
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    Window w(sim.slavePath()); // tcp://HOST:PORT, as fp0sim printed it
    QTRY_VERIFY_WITH_TIMEOUT(sim.rxCount() >= 3, 5000);
    // Seven replies with 15 ms more between characters: each character a segment of its own,
    // a reply some 400 ms long, well inside the second's timeout.
    QVERIFY(sim.armFault({sim::Fault::Trickle, 15, 7}));
    sim.clearTrace();
    QTRY_COMPARE_WITH_TIMEOUT(sim.armedFault(), QStringLiteral("none"), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(sim.rxCount() >= 10, 5000);
    // Each one was taken whole once its last character came, none timed out: a timeout would
    // start the cycle again at its first poll.
    const std::vector<int> steps = pollSteps(sim.trace());
    for (std::size_t i = 1; i < steps.size(); ++i) {
        QVERIFY2(
            steps[i] == (steps[i - 1] + 1) % protocol::kFixedPolls,
            qPrintable(QStringLiteral("poll %1 after poll %2").arg(steps[i]).arg(steps[i - 1])));
    }
    QCOMPARE(w.status(), kOk);
    QCOMPARE(w.messages.shown, QStringList{});
}

void TestTcpSim::simulatorBackOnItsPortTakenUpWithoutBox_data() {
    QTest::addColumn<int>("signo");
    QTest::newRow("terminated") << int(SIGTERM);
    QTest::newRow("killed") << int(SIGKILL);
}

void TestTcpSim::simulatorBackOnItsPortTakenUpWithoutBox() {
    QFETCH(int, signo);
    const QString where = QStringLiteral("127.0.0.1:%1").arg(freePort());
    auto sim = std::make_unique<sim::SimProcess>(sim::SimProcess::Launch::onTcp(where));
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    Window w(QStringLiteral("tcp://") + where);
    QTRY_VERIFY_WITH_TIMEOUT(sim->rxCount() >= 5, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), kOk, 3000);

    ::kill(pid_t(sim->processId()), signo);
    sim->stop();
    sim.reset();
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), kClosed, 3000);
    QVERIFY(!w.window.scheduler.portOpen());

    QElapsedTimer back;
    back.start();
    sim = std::make_unique<sim::SimProcess>(sim::SimProcess::Launch::onTcp(where));
    QVERIFY2(sim->isRunning(), qPrintable(sim->errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(sim->rxCount() >= 1, 5000);
    qInfo("taken up %lld ms after fp0sim was started again on its port", back.elapsed());
    QTRY_VERIFY_WITH_TIMEOUT(sim->rxCount() >= 6, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), kOk, 3000);
    QCOMPARE(w.messages.shown, QStringList{}); // the loss and the tries are quiet
}

void TestTcpSim::nothingListeningOneBoxNamingEndpoint() {
    const QString where = QStringLiteral("127.0.0.1:%1").arg(freePort());
    Window w(QStringLiteral("tcp://") + where);
    QTRY_COMPARE_WITH_TIMEOUT(w.messages.shown.size(), 1, 3000);
    QVERIFY2(w.messages.shown[0].contains(where), qPrintable(w.messages.shown[0]));
    QVERIFY(!w.window.scheduler.portOpen());
    // fp0sim starts listening there: taken up at the next try, and no second box.
    sim::SimProcess sim(sim::SimProcess::Launch::onTcp(where));
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    QTRY_VERIFY_WITH_TIMEOUT(sim.rxCount() >= 5, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), kOk, 3000);
    QCOMPARE(w.messages.shown.size(), 1);
}

void TestTcpSim::frozenPeerEndsInReplyTimeout() {
    sim::SimProcess sim(sim::SimProcess::Launch::onTcp(QStringLiteral("0")));
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    Window w(sim.slavePath()); // tcp://HOST:PORT, as fp0sim printed it
    QTRY_VERIFY_WITH_TIMEOUT(sim.rxCount() >= 5, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), kOk, 3000);
    {
        // The connection stays up and nothing answers: only the reply timeout can tell.
        Frozen frozen(sim.processId());
        QTRY_COMPARE_WITH_TIMEOUT(w.status(), kFailed, 3000);
        QVERIFY(w.window.scheduler.portOpen());
    }
    QTRY_COMPARE_WITH_TIMEOUT(w.status(), kOk, 3000);
    sim.clearTrace();
    QTRY_VERIFY_WITH_TIMEOUT(sim.rxCount() >= 5, 5000);
    QCOMPARE(w.messages.shown, QStringList{});
}

void TestTcpSim::ptyAt19200() {
    sim::SimProcess sim({QStringLiteral("--baud"), QStringLiteral("19200")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    QVERIFY(sim.command(QStringLiteral("set DT1 4660")).startsWith(u"ok"));
    RecordingMessages messages;
    panel::PanelWindow window(
        std::make_unique<linklayer::PortDevice>(),
        [&sim](int n) { return n == 1 ? sim.linkPath() : QString(); }, messages);
    panel::Choices c;
    c.baud = 19200;
    window.setChoices(c);
    window.start();
    QCOMPARE(window.portKeeper.lineSettings().baudRate, 19200);
    QTRY_COMPARE_WITH_TIMEOUT(window.ui.registerBoxes[1]->text(), QStringLiteral("4660"), 3000);
    QCOMPARE(window.ui.linkStatus->text(), kOk);

    sim.clearTrace();
    QVERIFY(runUntil([&sim] { return sim.rxCount() >= 6 * protocol::kFixedPolls; }, 10000));
    const QList<sim::TraceRecord> trace = sim.trace();
    std::vector<double> cycles = cycleMs(trace);
    QVERIFY(cycles.size() >= 4);
    std::sort(cycles.begin(), cycles.end());
    const double median = cycles[cycles.size() / 2];
    // The characters of a cycle at 11 bits each, plus the scans and the gaps: at 19200 the cycle
    // has to fit the line time of 19200 and beat what a 9600 line could carry. A panel that
    // waited on 9600 baud's character time would not.
    const double characters = double(cycleCharacters(trace));
    QVERIFY(characters > 0);
    const double fixedMs = protocol::kFixedPolls * (2.0 + 10.0); // scans and gaps
    const double at19200 = characters * 11.0 * 1000.0 / 19200.0 + fixedMs;
    const double at9600 = characters * 11.0 * 1000.0 / 9600.0 + fixedMs;
    qInfo("cycle median %.1f ms: %.0f characters, %.1f ms of line, scans and gaps at 19200, %.1f "
          "at 9600",
          median, characters, at19200, at9600);
    QVERIFY2(median >= at19200 - 1.0 && median < (at19200 + at9600) / 2,
             qPrintable(QString::number(median)));
    QCOMPARE(messages.shown, QStringList{});
}

QTEST_MAIN(TestTcpSim)
#include "test_tcp_sim.moc"
