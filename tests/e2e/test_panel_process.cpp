// fp0panel as a process, as it is started and ended: its command line, the traffic log of a run
// against fp0sim, a log that is a FIFO or is flooded by a babbling line, no display, closed
// standard descriptors, a clean end on a signal with its port's lock gone, and what it costs while
// its port is missing.
#include "link/qserialdevice.h"
#include "link/traffic.h"
#include "support/procstat.h"
#include "support/ptypair.h"
#include "support/simprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

// fp0panel with the given arguments and environment changes (an empty value unsets), headless
// unless the changes say otherwise.
struct Panel {
    QProcess process;
    QTemporaryDir config; // a settings file of its own: none, whatever the user's says

    // `inChild` runs in the child just before fp0panel starts.
    Panel(const QStringList& args, const QMap<QString, QString>& env,
          const std::function<void()>& inChild = {}) {
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        e.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        e.remove(QStringLiteral("QT_LOGGING_RULES"));
        for (auto it = env.cbegin(); it != env.cend(); ++it) {
            if (it.value().isEmpty()) {
                e.remove(it.key());
            } else {
                e.insert(it.key(), it.value());
            }
        }
        process.setProcessEnvironment(e);
        if (inChild) {
            process.setChildProcessModifier(inChild);
        }
        process.start(qEnvironmentVariable("FP0PANEL"), args);
    }
    ~Panel() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(3000);
        }
    }
    // Waits for the end; true if it ended by itself with `status`.
    bool endsWith(int status, int timeoutMs = 5000) {
        return process.waitForFinished(timeoutMs) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == status;
    }
    QString out() { return QString::fromUtf8(process.readAllStandardOutput()); }
    QString err() { return QString::fromUtf8(process.readAllStandardError()); }
};

const QMap<QString, QString> kNoDisplay = {{QStringLiteral("DISPLAY"), QString()},
                                           {QStringLiteral("WAYLAND_DISPLAY"), QString()},
                                           {QStringLiteral("QT_QPA_PLATFORM"), QString()}};

// The lock file QSerialPort keeps for the port opened as `path`, if it holds `pid`; empty if
// there is none.
QString lockFileOf(const QString& path, qint64 pid) {
    QFile lock(linklayer::lockFilePath(path));
    return lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed().toLongLong() == pid
               ? lock.fileName()
               : QString();
}

// A client of an X display for as long as it lives. An X server resets when its last client
// leaves and turns away a client that connects meanwhile; a test that starts a program on a
// display holds one, as a desktop session's other clients do.
class XClient {
public:
    explicit XClient(const QString& display)
        : connection_(xcb_connect(display.toLocal8Bit().constData(), nullptr)) {}
    ~XClient() { xcb_disconnect(connection_); }
    XClient(const XClient&) = delete;
    XClient& operator=(const XClient&) = delete;
    bool answers() const { return xcb_connection_has_error(connection_) == 0; }
    // Which client of the server this is, counted from 1 since it started or last reset (the
    // server gives each client the lowest free number, in the high bits of its resource ids).
    quint32 number() const {
        const xcb_setup_t* setup = xcb_get_setup(connection_);
        return setup->resource_id_base / (setup->resource_id_mask + 1);
    }

private:
    xcb_connection_t* connection_;
};

// The X display of the test run, held (see XClient), or null if there is none.
std::unique_ptr<XClient> holdTestDisplay() {
    const QString display = qEnvironmentVariable("DISPLAY");
    if (display.isEmpty()) {
        return {};
    }
    auto client = std::make_unique<XClient>(display);
    return client->answers() ? std::move(client) : nullptr;
}

QString readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// One line of the traffic log: time, direction, port, text.
const QRegularExpression
    kLogLine(QStringLiteral(R"(^(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}) (tx|rx|ev) (\S+) (.*)$)"));

} // namespace

class TestPanelProcess : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void commandLineNeedsNoDisplay_data();
    void commandLineNeedsNoDisplay();
    void recordThatCannotBeWritten_data();
    void recordThatCannotBeWritten();
    void logThatCannotBeOpened();
    void logToFifoWithoutReaderFailsAtStart();
    void logReaderThatStopsReadingStopsNothing();
    void babblingLineIsSummedUpInTheLog();
    void closedStandardDescriptorsStillPoll_data();
    void closedStandardDescriptorsStillPoll();
    void noDisplay_data();
    void noDisplay();
    void liveDisplayIsTaken();
    void displayCheckDoesNotResetABareServer();
    void serverThatAnswersAMomentLaterIsTaken();
    void signalEndsCleanly_data();
    void signalEndsCleanly();
    void logHoldsTrafficInOrder();
    void loggingRulesShowTrafficOnStderr();
    void cpuWhilePortMissing();
};

void TestPanelProcess::initTestCase() {
    QVERIFY2(QFile::exists(qEnvironmentVariable("FP0PANEL")), "FP0PANEL must name fp0panel");
}

void TestPanelProcess::commandLineNeedsNoDisplay_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "--log <file>"
                            << "";
    // What the program is, and what --port stands in for.
    QTest::newRow("--help: serial line or TCP")
        << QStringList{"--help"} << 0 << "on a serial line or over TCP"
        << "";
    QTest::newRow("--help: the remembered port")
        << QStringList{"--help"} << 0 << "instead of the remembered port"
        << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0
                               << QStringLiteral("fp0panel " FP0PANEL_VERSION "\n") << "";
    QTest::newRow("unknown option") << QStringList{"--bogus"} << 2 << ""
                                    << "'bogus'";
    QTest::newRow("--log without a file") << QStringList{"--log"} << 2 << ""
                                          << "'--log'";
    QTest::newRow("an argument") << QStringList{"extra"} << 2 << ""
                                 << "'extra'";
    // The line's options: each bad value is one line naming the option, and status 2.
    QTest::newRow("--station 0") << QStringList{"--station", "0"} << 2 << ""
                                 << "fp0panel: --station takes a station number from 1 to 99 "
                                    "(not '0')\n";
    QTest::newRow("--port tcp://host:0") << QStringList{"--port", "tcp://host:0"} << 2 << ""
                                         << "--port takes";
    // A watch list that is none: one line naming the entry.
    QTest::newRow("--watch DT5-DT2") << QStringList{"--watch", "DT100,DT5-DT2"} << 2 << ""
                                     << "fp0panel: --watch: 'DT5-DT2' runs from high to low\n";
    QTest::newRow("--watch WQ3") << QStringList{"--watch", "WQ3"} << 2 << ""
                                 << "--watch: 'WQ3' is not a data register";
    QTest::newRow("--watch X0") << QStringList{"--watch", "X0"} << 2 << ""
                                << "--watch: 'X0' repeats X0-XF, which every cycle reads anyway";
    QTest::newRow("--watch SV3:f") << QStringList{"--watch", "SV3:f"} << 2 << ""
                                   << "--watch: 'SV3:f' has a format its area does not take";
    QTest::newRow("--watch DT100000") << QStringList{"--watch", "DT100000"} << 2 << ""
                                      << "'DT100000' is beyond DT99999";
    QTest::newRow("--watch DT4:h") << QStringList{"--watch", "DT0,DT4:h"} << 2 << ""
                                   << "fp0panel: --watch: 'DT0' repeats DT0-DT4, which every "
                                      "cycle reads anyway\n";
    QTest::newRow("--watch too many") << QStringList{"--watch", "DT5-DT204,DT300"} << 2 << ""
                                      << "more than 200 registers (from 'DT300' on)";
    QTest::newRow("--record without a file") << QStringList{"--record", ""} << 2 << ""
                                             << "--record takes a file name";
    QTest::newRow("--lang fr") << QStringList{"--lang", "fr"} << 2 << ""
                               << "fp0panel: --lang takes zh or en, not 'fr'\n";
}

void TestPanelProcess::recordThatCannotBeWritten_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content"); // of the file there before, if any
    QTest::addColumn<QString>("err");
    QTest::newRow("folder missing")
        << "no/such/folder/record.csv" << QByteArray() << "its folder does not exist";
    QTest::newRow("another header")
        << "record.csv" << QByteArray("time,mode,DT0\r\n2026-12-24T08:30:01.123+08:00,RUN,1\r\n")
        << "it has another header";
}

void TestPanelProcess::recordThatCannotBeWritten() {
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, err);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    Panel panel({QStringLiteral("--record"), path},
                {{QStringLiteral("FP0PANEL_COM1"), dir.filePath(QStringLiteral("com1"))}});
    QVERIFY(panel.endsWith(2));
    const QString stderrText = panel.err();
    QVERIFY2(stderrText.contains(QStringLiteral("fp0panel: --record: cannot record to ") + path),
             qPrintable(stderrText));
    QVERIFY2(stderrText.contains(err), qPrintable(stderrText));
    QCOMPARE(stderrText.count(QStringLiteral("fp0panel: ")), 1);
    if (!content.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content); // nothing of it touched
    }
}

void TestPanelProcess::commandLineNeedsNoDisplay() {
    QFETCH(QStringList, args);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    Panel panel(args, kNoDisplay);
    QVERIFY(panel.endsWith(status));
    const QString stdoutText = panel.out();
    const QString stderrText = panel.err();
    if (args == QStringList{"--version"}) {
        QCOMPARE(stdoutText, out);
    } else {
        QVERIFY2(stdoutText.contains(out), qPrintable(stdoutText));
    }
    QVERIFY2(stderrText.contains(err), qPrintable(stderrText));
    QVERIFY2(!stderrText.contains(u"display"), qPrintable(stderrText)); // none was needed
    if (status == 2) {
        QCOMPARE(stderrText.count(u'\n'), 1); // one line, whatever was wrong
    }
}

void TestPanelProcess::logThatCannotBeOpened() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("no/such/folder/traffic.log"));
    Panel panel({QStringLiteral("--log"), path},
                {{QStringLiteral("FP0PANEL_COM1"), dir.filePath(QStringLiteral("com1"))}});
    QVERIFY(panel.process.waitForFinished(5000));
    QCOMPARE(panel.process.exitStatus(), QProcess::NormalExit);
    QCOMPARE(panel.process.exitCode(), 1);
    const QString err = panel.err();
    QVERIFY2(err.contains(path), qPrintable(err));
    QVERIFY(!QFile::exists(path));
}

void TestPanelProcess::logToFifoWithoutReaderFailsAtStart() {
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("traffic.fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    Panel panel({QStringLiteral("--log"), fifo},
                {{QStringLiteral("FP0PANEL_COM1"), dir.filePath(QStringLiteral("com1"))}});
    QVERIFY2(panel.endsWith(1), "no error at start: waits for a reader");
    const QString err = panel.err();
    QVERIFY2(err.contains(fifo) && err.contains(u"FIFO"), qPrintable(err));
    QCOMPARE(err.count(u'\n'), 1);
}

void TestPanelProcess::logReaderThatStopsReadingStopsNothing() {
    sim::SimProcess sim({QStringLiteral("--no-pacing")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("traffic.fifo"));
    QVERIFY(::mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    QVERIFY(reader >= 0);
    const auto closeReader = qScopeGuard([reader] { ::close(reader); });
    ::fcntl(reader, F_SETPIPE_SZ, 4096); // full after a few dozen lines
    Panel panel({QStringLiteral("--log"), fifo},
                {{QStringLiteral("FP0PANEL_COM1"), sim.linkPath()}});
    QVERIFY(panel.process.waitForStarted());
    pollfd p{reader, POLLIN, 0};
    QVERIFY2(::poll(&p, 1, 5000) == 1, "nothing logged");
    char some[256];
    QVERIFY(::read(reader, some, sizeof some) > 0);
    // From now on nobody reads: a few hundred polls fill the pipe many times over.
    const qint64 frames = sim.rxCount();
    QVERIFY2(sim.waitForRx(int(frames) + 300, 10000), "the polls stopped with the log");
    int pending = 0;
    ::ioctl(reader, FIONREAD, &pending);
    qInfo("%d bytes wait in the FIFO, %lld polls since its reader stopped", pending,
          qlonglong(sim.rxCount() - frames));
    QVERIFY(pending > 2048);
    ::kill(pid_t(panel.process.processId()), SIGTERM);
    QVERIFY2(panel.endsWith(0), qPrintable(panel.err()));
}

void TestPanelProcess::babblingLineIsSummedUpInTheLog() {
    PtyPair pty;
    QVERIFY(pty.isOpen());
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("traffic.log"));
    Panel panel({QStringLiteral("--log"), log},
                {{QStringLiteral("FP0PANEL_COM1"), pty.slavePath()}});
    QVERIFY(panel.process.waitForStarted());
    QVERIFY2(!pty.read(5000).isEmpty(), "no frame from the panel");
    // 100 kB a second of noise for three seconds; what the panel sends meanwhile is read away.
    QByteArray noise(1000, '\0');
    quint32 seed = 1;
    qint64 written = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 3000) {
        for (char& c : noise) {
            seed = seed * 1103515245u + 12345u;
            c = char(seed >> 16);
        }
        QVERIFY(pty.write(noise));
        written += noise.size();
        pty.read(10);
    }
    ::kill(pid_t(panel.process.processId()), SIGTERM);
    QVERIFY2(panel.endsWith(0), qPrintable(panel.err()));
    const QString text = readAll(log);
    const qsizetype summaries = text.count(QStringLiteral(" noise: "));
    qInfo("%lld bytes of noise, a log of %lld bytes with %lld summaries", qlonglong(written),
          qlonglong(text.size()), qlonglong(summaries));
    QVERIFY2(summaries >= 3, qPrintable(text.left(2000))); // the last one written at the exit
    QVERIFY2(text.size() < written / 20, qPrintable(text.left(2000)));
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        QVERIFY2(kLogLine.match(line).hasMatch(), qPrintable(line));
    }
}

void TestPanelProcess::closedStandardDescriptorsStillPoll_data() {
    QTest::addColumn<bool>("withLog");
    QTest::addColumn<bool>("onX");
    QTest::newRow("with --log") << true << false;
    QTest::newRow("without a log") << false << false;
    QTest::newRow("without a log, on the X display") << false << true;
}

void TestPanelProcess::closedStandardDescriptorsStillPoll() {
    QFETCH(bool, withLog);
    QFETCH(bool, onX);
    QMap<QString, QString> env;
    std::unique_ptr<XClient> held;
    if (onX) {
        // Here the X connection would be taken for stderr, and Qt's first warning written into it.
        held = holdTestDisplay();
        if (!held) {
            QSKIP("no X display here");
        }
        env = kNoDisplay;
        env[QStringLiteral("DISPLAY")] = qEnvironmentVariable("DISPLAY");
    }
    sim::SimProcess sim({QStringLiteral("--no-pacing")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    env[QStringLiteral("FP0PANEL_COM1")] = sim.linkPath();
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("traffic.log"));
    // As some launchers and service managers start a program.
    Panel panel(withLog ? QStringList{QStringLiteral("--log"), log} : QStringList{}, env, [] {
        ::close(0);
        ::close(1);
        ::close(2);
    });
    QVERIFY(panel.process.waitForStarted());
    QVERIFY2(sim.waitForRx(50, 10000), "the window does not poll");
    QCOMPARE(panel.process.state(), QProcess::Running);
    ::kill(pid_t(panel.process.processId()), SIGTERM);
    QVERIFY(panel.endsWith(0));
    if (withLog) {
        const QString text = readAll(log);
        QVERIFY2(!text.contains(u"Unknown signal"), qPrintable(text.left(2000)));
        QVERIFY2(text.contains(u"Terminated: quitting"), qPrintable(text.right(2000)));
    }
}

void TestPanelProcess::noDisplay_data() {
    QTest::addColumn<QString>("display");
    // A display number with nothing behind it.
    int n = 90;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n))) {
        ++n;
    }
    QTest::newRow("DISPLAY that nothing serves") << QStringLiteral(":%1").arg(n);
    QTest::newRow("no DISPLAY at all") << QString();
}

void TestPanelProcess::noDisplay() {
    QFETCH(QString, display);
    QMap<QString, QString> env = kNoDisplay;
    env[QStringLiteral("DISPLAY")] = display;
    Panel panel({}, env);
    QVERIFY(panel.endsWith(1));
    const QString err = panel.err().trimmed();
    qInfo("%s", qPrintable(err));
    QVERIFY2(err.split(u'\n').size() <= 2, qPrintable(err));
    QVERIFY(err.contains(display.isEmpty() ? QStringLiteral("DISPLAY") : u'"' + display + u'"'));
    // What a user of the package can do: the source tree's ./run is not there.
    QVERIFY(err.contains(u"desktop session") && err.contains(u"xvfb-run -a fp0panel"));
    QVERIFY(!err.contains(u"./run"));
    QVERIFY(!err.contains(u"plugin")); // not Qt's words
}

void TestPanelProcess::liveDisplayIsTaken() {
    // The check must not turn away a display that answers (./test runs the tests under Xvfb).
    const auto held = holdTestDisplay();
    if (!held) {
        QSKIP("no X display here");
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    QTemporaryDir dir;
    QMap<QString, QString> env = kNoDisplay;
    env[QStringLiteral("DISPLAY")] = display;
    env[QStringLiteral("FP0PANEL_COM1")] = dir.filePath(QStringLiteral("com1"));
    Panel panel({}, env);
    QVERIFY(panel.process.waitForStarted());
    if (panel.process.waitForFinished(1500)) {
        QFAIL(qPrintable(
            QStringLiteral("ended at start: %1 %2, stderr: %3")
                .arg(panel.process.exitStatus() == QProcess::NormalExit ? "status" : "crash")
                .arg(panel.process.exitCode())
                .arg(panel.err())));
    }
    ::kill(pid_t(panel.process.processId()), SIGTERM);
    QVERIFY(panel.endsWith(0));
}

void TestPanelProcess::displayCheckDoesNotResetABareServer() {
    // fp0panel alone on a server (./run's Xvfb, a kiosk without a window manager): were the
    // check's connection closed before Qt's is made, the server would reset in between, and Qt's
    // connection would now and then be refused (an abort at start).
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                QStringLiteral("640x480x24")});
    if (!xvfb.waitForStarted()) {
        QSKIP("no Xvfb here");
    }
    const auto stopXvfb = qScopeGuard([&xvfb] {
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    });
    QDeadlineTimer ready(10000);
    while (!xvfb.canReadLine() && !ready.hasExpired() && xvfb.waitForReadyRead(500)) {
    }
    const QString display = u':' + QString::fromLatin1(xvfb.readLine().trimmed());
    QVERIFY2(display.size() > 1, "Xvfb gave no display number");
    QTemporaryDir dir;
    const QString log = dir.filePath(QStringLiteral("traffic.log"));
    QMap<QString, QString> env = kNoDisplay;
    env[QStringLiteral("DISPLAY")] = display;
    env[QStringLiteral("FP0PANEL_COM1")] = dir.filePath(QStringLiteral("com1"));
    Panel panel({QStringLiteral("--log"), log}, env);
    QVERIFY(panel.process.waitForStarted());
    // The port is tried once the application object, and with it Qt's connection, is made.
    QTRY_VERIFY2_WITH_TIMEOUT(readAll(log).contains(u"open failed"), qPrintable(panel.err()),
                              10000);
    const XClient probe(display);
    QVERIFY(probe.answers());
    // The check's client, Qt's, then this one: no reset in between.
    QCOMPARE(probe.number(), 3u);
    ::kill(pid_t(panel.process.processId()), SIGTERM);
    QVERIFY(panel.endsWith(0));
}

void TestPanelProcess::serverThatAnswersAMomentLaterIsTaken() {
    // A bare server resets when its last client leaves and turns away whoever connects then:
    // the program started as the previous one ends must not take that for "no X server". A
    // server that comes up a moment after the start stands in for the reset.
    int n = 150;
    while (QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(n)) ||
           QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(n))) {
        ++n;
    }
    const QString display = QStringLiteral(":%1").arg(n);
    QTemporaryDir dir;
    QMap<QString, QString> env = kNoDisplay;
    env[QStringLiteral("DISPLAY")] = display;
    env[QStringLiteral("FP0PANEL_COM1")] = dir.filePath(QStringLiteral("com1"));
    Panel panel({}, env);
    QVERIFY(panel.process.waitForStarted());
    QTest::qWait(300);
    QProcess xvfb;
    xvfb.start(QStringLiteral("Xvfb"),
               {display, QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("640x480x24")});
    if (!xvfb.waitForStarted()) {
        QSKIP("no Xvfb here");
    }
    const auto stopXvfb = qScopeGuard([&xvfb] {
        xvfb.terminate();
        xvfb.waitForFinished(5000);
    });
    if (panel.process.waitForFinished(2500)) {
        QFAIL(qPrintable(QStringLiteral("ended at start: status %1, stderr: %2")
                             .arg(panel.process.exitCode())
                             .arg(panel.err())));
    }
    ::kill(pid_t(panel.process.processId()), SIGTERM);
    QVERIFY(panel.endsWith(0));
}

void TestPanelProcess::signalEndsCleanly_data() {
    QTest::addColumn<int>("signo");
    QTest::addColumn<bool>("portOpen");
    QTest::newRow("SIGTERM") << int(SIGTERM) << true;
    QTest::newRow("SIGINT") << int(SIGINT) << true;
    QTest::newRow("SIGHUP") << int(SIGHUP) << true;
    QTest::newRow("SIGTERM under the start-up box") << int(SIGTERM) << false;
}

void TestPanelProcess::signalEndsCleanly() {
    QFETCH(int, signo);
    QFETCH(bool, portOpen);
    sim::SimProcess sim({QStringLiteral("--no-pacing")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    const QString com1 = portOpen ? sim.linkPath() : sim.dirPath() + QStringLiteral("/missing");
    Panel panel({}, {{QStringLiteral("FP0PANEL_COM1"), com1}});
    QVERIFY(panel.process.waitForStarted());
    QString lock;
    if (portOpen) {
        QVERIFY(sim.waitForRx(5));
        lock = lockFileOf(com1, panel.process.processId());
        QVERIFY2(!lock.isEmpty(), "no lock file of the open port");
        qInfo("lock file: %s", qPrintable(lock));
    } else {
        QTest::qWait(500); // the box is up, the tries go on
    }
    ::kill(pid_t(panel.process.processId()), signo);
    QVERIFY2(panel.endsWith(0), qPrintable(panel.err()));
    if (portOpen) {
        QVERIFY2(!QFile::exists(lock), qPrintable(lock));
    }
}

void TestPanelProcess::logHoldsTrafficInOrder() {
    sim::SimProcess sim({QStringLiteral("--no-pacing")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    QTemporaryDir dir;
    const QString com1 = dir.filePath(QStringLiteral("com1"));
    const QString log = dir.filePath(QStringLiteral("traffic.log"));
    {
        QFile earlier(log);
        QVERIFY(earlier.open(QIODevice::WriteOnly));
        earlier.write("an earlier run\n");
    }
    Panel panel({QStringLiteral("--log"), log}, {{QStringLiteral("FP0PANEL_COM1"), com1}});
    QVERIFY(panel.process.waitForStarted());
    QTRY_VERIFY_WITH_TIMEOUT(readAll(log).contains(u"open failed"), 5000);
    QVERIFY(QFile::link(sim.linkPath(), com1)); // the device appears
    QVERIFY(sim.waitForRx(12));
    sim.command(QStringLiteral("fault silence"));
    QTRY_VERIFY_WITH_TIMEOUT(readAll(log).contains(u"reply timeout"), 5000);
    sim.command(QStringLiteral("fault hangup"));
    QTRY_VERIFY_WITH_TIMEOUT(readAll(log).contains(u"reopened"), 5000);
    const qint64 frames = sim.rxCount();
    QVERIFY(sim.waitForRx(int(frames) + 6));
    ::kill(pid_t(panel.process.processId()), SIGTERM);
    QVERIFY(panel.endsWith(0));

    QStringList lines = readAll(log).split(u'\n');
    QCOMPARE(lines.takeFirst(), QStringLiteral("an earlier run")); // appended to
    QCOMPARE(lines.takeLast(), QString());                         // whole lines only
    QStringList events;
    QStringList sent;
    QByteArray received;
    QString previousTime;
    for (const QString& line : lines) {
        const auto m = kLogLine.match(line);
        QVERIFY2(m.hasMatch(), qPrintable(line));
        QVERIFY2(m.captured(1) >= previousTime, qPrintable(line)); // in time order
        previousTime = m.captured(1);
        const QString dirn = m.captured(2);
        if (dirn == u"ev") {
            events << m.captured(4).section(u':', 0, 0);
            continue;
        }
        QCOMPARE(m.captured(3), com1);
        if (dirn == u"tx") {
            sent << m.captured(4);
            QVERIFY2(line.endsWith(u"\\r"), qPrintable(line));
        } else {
            received += m.captured(4).toLatin1();
        }
    }
    // The port's life, in order.
    const QStringList wanted = {QStringLiteral("Com1 open failed"), QStringLiteral("Com1 opened"),
                                QStringLiteral("reply timeout"),    QStringLiteral("Com1 lost"),
                                QStringLiteral("Com1 reopened"),    QStringLiteral("Terminated")};
    qsizetype at = 0;
    for (const QString& event : events) {
        if (at < wanted.size() && event == wanted[at]) {
            ++at;
        }
    }
    QVERIFY2(at == wanted.size(), qPrintable(events.join(u" | ")));

    // Every frame, as the simulator heard it, and every reply as it sent it.
    QStringList heard;
    QByteArray replied;
    QByteArray withoutHalf; // the same without the half reply of the hang-up
    for (const sim::TraceRecord& e : sim.trace()) {
        if (e.rx) {
            heard << QString::fromLatin1(linklayer::escapeTraffic(e.text));
        } else {
            replied += linklayer::escapeTraffic(e.text);
            if (e.text.endsWith('\r')) {
                withoutHalf += linklayer::escapeTraffic(e.text);
            }
        }
    }
    // As one text: the simulator's trace may cut the bytes it heard into other pieces.
    QCOMPARE(sent.join(QString()), heard.join(QString()));
    // The half reply of the hang-up may be lost with the pty.
    QVERIFY2(received == replied || received == withoutHalf,
             (received + "\n" + replied).constData());
}

void TestPanelProcess::loggingRulesShowTrafficOnStderr() {
    sim::SimProcess sim({QStringLiteral("--no-pacing")});
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    for (const bool rules : {true, false}) {
        Panel panel({}, {{QStringLiteral("FP0PANEL_COM1"), sim.linkPath()},
                         {QStringLiteral("QT_LOGGING_RULES"),
                          rules ? QStringLiteral("fp0panel.traffic=true") : QString()}});
        QVERIFY(panel.process.waitForStarted());
        sim.clearTrace();
        QVERIFY(sim.waitForRx(5));
        ::kill(pid_t(panel.process.processId()), SIGTERM);
        QVERIFY(panel.endsWith(0));
        const QStringList lines = panel.err().split(u'\n');
        const qsizetype traffic = std::count_if(lines.cbegin(), lines.cend(), [](const QString& l) {
            return kLogLine.match(l).hasMatch();
        });
        qInfo("QT_LOGGING_RULES %s: %lld lines of traffic on stderr", rules ? "set" : "unset",
              qlonglong(traffic));
        if (rules) {
            QVERIFY(traffic >= 10); // five frames and their replies at least
        } else {
            QCOMPARE(traffic, 0);
        }
    }
}

void TestPanelProcess::cpuWhilePortMissing() {
    QTemporaryDir dir;
    Panel panel({}, {{QStringLiteral("FP0PANEL_COM1"), dir.filePath(QStringLiteral("com1"))}});
    QVERIFY(panel.process.waitForStarted());
    QTest::qWait(1000); // start-up done; the box is up and the tries go on
    const double before = cpuSeconds(panel.process.processId());
    constexpr int kSeconds = 5;
    QTest::qWait(kSeconds * 1000);
    const double after = cpuSeconds(panel.process.processId());
    QVERIFY(before >= 0 && after >= 0);
    const double percent = (after - before) / kSeconds * 100;
    qInfo("CPU while the port is missing: %.2f %% of a core over %d s", percent, kSeconds);
    // Only a spin fails here; the figure is for the record.
    QVERIFY2(percent < 10, "fp0panel spins while its port is missing");
    ::kill(pid_t(panel.process.processId()), SIGTERM);
    QVERIFY(panel.endsWith(0));
}

QTEST_GUILESS_MAIN(TestPanelProcess)
#include "test_panel_process.moc"
