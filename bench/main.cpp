// fp0bench: fp0panel against fp0sim on real ptys, with an ideal client beside it in the same
// run. Prints one table of figures and ratios. It fails only when it cannot measure.

#include "bench/idealclient.h"
#include "bench/monotonic.h"
#include "bench/procstat.h"
#include "bench/stampdevice.h"
#include "bench/stats.h"
#include "bench/traceanalysis.h"
#include "sim/simprocess.h"

#include "app/form1.h"
#include "app/messages.h"
#include "exchange/polls.h"
#include "link/frame.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <optional>
#include <random>

namespace bench {
namespace {

constexpr double kScanMs = 2.0;
constexpr double kTickMs = 10.0;
constexpr int kPolls = 5;

struct Options {
    QString panel;
    QString sim;
    bool quick = false;
    int pollSeconds = 60;
    int launches = 7;
    int clicks = 100;
    int unpacedSeconds = 3;
};

// Thrown when a measurement cannot be made; unwinding stops every process started so far.
struct CannotMeasure {
    QString why;
};

[[noreturn]] void fail(const QString& why) {
    throw CannotMeasure{why};
}

void note(const QString& text) {
    std::fprintf(stderr, "fp0bench: %s\n", qPrintable(text));
}

// Lets queued events run while waiting, so that the in-process window keeps working.
void waitMs(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool waitForFrames(SimProcess& sim, qint64 frames, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < timeoutMs) {
        if (sim.rxCount() >= frames) {
            return true;
        }
        QThread::msleep(2);
    }
    return false;
}

QByteArray firstPollFrame() {
    return comm::ToWire(comm::Frame(exchange::Polls()[0].text));
}

// fp0panel as the operator starts it, headless, with Com1 mapped to the simulator's link.
class PanelProcess {
public:
    PanelProcess(const QString& program, const QString& link) : link_(link) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("FP0PANEL_COM1"), link);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        startedUs = MonotonicUs();
        process_.start(program, {});
        if (!process_.waitForStarted(10000)) {
            fail(program + QStringLiteral(": ") + process_.errorString());
        }
        pid = process_.processId();
    }
    ~PanelProcess() {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
        removeLock();
    }
    PanelProcess(const PanelProcess&) = delete;
    PanelProcess& operator=(const PanelProcess&) = delete;

    QString output() { return QString::fromLocal8Bit(process_.readAll()).trimmed(); }
    bool running() const { return process_.state() == QProcess::Running; }

    qint64 pid = 0;
    qint64 startedUs = 0;

private:
    // A terminated window leaves the port's lock file behind; take it away if it is its own.
    void removeLock() {
        const QString name = QStringLiteral("LCK..") + QString(link_).replace(u'/', u'_');
        for (const char* dir : {"/var/lock", "/run/lock", "/tmp", "/var/tmp"}) {
            QFile lock(QString::fromLatin1(dir) + u'/' + name);
            if (lock.open(QIODevice::ReadOnly) && lock.readLine().trimmed().toLongLong() == pid) {
                lock.close();
                lock.remove();
            }
        }
    }

    QString link_;
    QProcess process_;
};

// ---- measurements

struct LaunchFigures {
    std::vector<double> ms; // in launch order; the first one starts cold
};

LaunchFigures measureLaunch(const Options& o) {
    LaunchFigures f;
    for (int i = 0; i < o.launches; ++i) {
        // A fresh simulator and pty each time, as an operator's first start would find them.
        SimProcess sim({}, o.sim);
        if (!sim.isRunning()) {
            fail(sim.errorString());
        }
        PanelProcess panel(o.panel, sim.linkPath());
        if (!waitForFrames(sim, 1, 5000)) {
            fail(QStringLiteral("fp0panel sent no frame within 5 s of its start: ") +
                 panel.output());
        }
        const QList<TraceEntry> trace = sim.trace();
        for (const TraceEntry& w : trace) {
            if (w.rx) {
                f.ms.push_back(double(w.firstUs - panel.startedUs) / 1000.0);
                break;
            }
        }
    }
    return f;
}

struct SideBySide {
    CycleFigures ours;
    CycleFigures ideal;
    double seconds = 0;
    qint64 oursCpuUs = 0;
    qint64 idealCpuUs = 0;
    qint64 oursWakeups = 0;
    qint64 peakRssKb = 0;
    qint64 rssKb = 0;
    int threads = 0;
    double oursRate = 0; // exchanges per second
    double idealRate = 0;
};

SideBySide measureSideBySide(const Options& o, const QStringList& simArgs, int seconds) {
    SimProcess simOurs(simArgs, o.sim);
    SimProcess simIdeal(simArgs, o.sim);
    if (!simOurs.isRunning() || !simIdeal.isRunning()) {
        fail(simOurs.isRunning() ? simIdeal.errorString() : simOurs.errorString());
    }
    PanelProcess panel(o.panel, simOurs.linkPath());
    IdealClient ideal;
    if (!ideal.start(simIdeal.linkPath())) {
        fail(ideal.error());
    }
    if (!waitForFrames(simOurs, 1, 5000)) {
        fail(QStringLiteral("fp0panel sent no frame: ") + panel.output());
    }
    QThread::msleep(1000); // past the start-up

    simOurs.clearTrace();
    simIdeal.clearTrace();
    const ProcessSample before = SampleProcess(panel.pid);
    const qint64 idealBefore = ideal.cpuUs();
    const qint64 t0 = MonotonicUs();
    QThread::msleep(static_cast<unsigned long>(seconds) * 1000);
    const ProcessSample after = SampleProcess(panel.pid);
    const qint64 idealAfter = ideal.cpuUs();
    const qint64 t1 = MonotonicUs();
    ideal.stop();
    if (!before.ok || !after.ok || !panel.running()) {
        fail(QStringLiteral("fp0panel did not keep running: ") + panel.output());
    }

    SideBySide r;
    r.seconds = double(t1 - t0) / 1e6;
    const auto oursExchanges = Exchanges(simOurs.trace());
    const auto idealExchanges = Exchanges(simIdeal.trace());
    const double scan = simArgs.contains(QStringLiteral("--no-pacing")) ? 0.0 : kScanMs;
    r.ours = Cycles(oursExchanges, firstPollFrame(), kPolls, scan);
    r.ideal = Cycles(idealExchanges, firstPollFrame(), kPolls, scan);
    r.oursRate = ExchangeRate(oursExchanges);
    r.idealRate = ExchangeRate(idealExchanges);
    r.oursCpuUs = after.cpuUs - before.cpuUs;
    r.idealCpuUs = idealAfter - idealBefore;
    r.oursWakeups = after.wakeups - before.wakeups;
    r.peakRssKb = after.peakRssKb;
    r.rssKb = after.rssKb;
    r.threads = after.threads;
    return r;
}

// Notes when a timer's event arrives, before the timer's own handlers run.
class TimerStamps final : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer) {
            firedUs.push_back(MonotonicUs());
        }
        return QObject::eventFilter(watched, event);
    }
    std::vector<qint64> firedUs;
};

class SilentMessages final : public MessageSeam {
public:
    void information(QWidget*, const QString& text) override { texts << text; }
    QStringList texts;
};

struct ClickFigures {
    std::vector<double> latencyMs; // click to the first character of its frame
    std::vector<double> restMs;    // what was left of the exchange on the line at the click
    std::vector<double> excessMs;  // latency beyond that rest
    int withinTarget = 0;
    // Where the gap between a reply and the next frame goes, inside the window's process.
    std::vector<double> deliveryMs; // the reply's last character written to the port handing it up
    std::vector<double> handlingMs; // from there until the tick is armed again
    std::vector<double> timerMs;    // from the tick armed to its timer event
    std::vector<double> tickMs;     // from the timer event to the next frame handed to the port
    std::vector<double> writeOutMs; // from there to its first character at the simulator
    QStringList messages;
};

ClickFigures measureClicks(const Options& o) {
    SimProcess sim({}, o.sim);
    if (!sim.isRunning()) {
        fail(sim.errorString());
    }
    struct Delivery {
        qint64 deliveredUs;
        qint64 doneUs;
    };
    std::vector<Delivery> deliveries;
    std::vector<qint64> writes;
    TimerStamps ticks;
    std::vector<std::pair<qint64, QByteArray>> clicks;

    auto device = std::make_unique<StampDevice>();
    StampDevice* stamps = device.get();
    SilentMessages messages;
    const QString link = sim.linkPath();
    ClickFigures f;
    {
        Form1 form(
            std::move(device), [link](int n) { return n == 1 ? link : QString(); }, messages);
        stamps->afterDelivery = [&](qint64 t) {
            // The tick armed by this delivery: a reply was taken.
            if (form.scheduler.Timer1.isActive() &&
                form.scheduler.outstanding().what == exchange::Scheduler::Outstanding::None) {
                deliveries.push_back({t, MonotonicUs()});
            }
        };
        stamps->onWrite = [&](qint64 t) { writes.push_back(t); };
        form.scheduler.Timer1.installEventFilter(&ticks);
        form.Load();
        form.show();
        waitMs(1500);
        sim.clearTrace();
        deliveries.clear();
        writes.clear();
        ticks.firedUs.clear();

        std::mt19937 random(6);
        std::uniform_int_distribution<int> pause(150, 450);
        const QByteArray run = comm::ToWire(comm::Frame(QStringLiteral("%01#RMR")));
        const QByteArray prog = comm::ToWire(comm::Frame(QStringLiteral("%01#RMP")));
        for (int i = 0; i < o.clicks; ++i) {
            waitMs(pause(random));
            QPushButton* button = i % 2 == 0 ? form.ui.Command1 : form.ui.Command2;
            const qint64 t = MonotonicUs();
            QTest::mouseClick(button, Qt::LeftButton);
            clicks.emplace_back(t, i % 2 == 0 ? run : prog);
        }
        waitMs(500);
        stamps->afterDelivery = nullptr;
        stamps->onWrite = nullptr;
        form.scheduler.Timer1.removeEventFilter(&ticks);
    }
    f.messages = messages.texts;

    const auto exchanges = Exchanges(sim.trace());
    for (const auto& [t, frame] : clicks) {
        const Exchange* sent = nullptr;
        // The exchange in progress is the one whose frame the window had handed to the port by
        // the click, even if its first character reached the line a moment later.
        const auto handed = std::upper_bound(writes.begin(), writes.end(), t);
        const qint64 lastHanded = handed == writes.begin() ? 0 : *std::prev(handed);
        const Exchange* current = nullptr;
        for (const Exchange& e : exchanges) {
            if (!current && lastHanded > 0 && e.request.firstUs >= lastHanded) {
                current = &e;
            }
            if (e.request.firstUs > t && e.request.text == frame) {
                sent = &e;
                break;
            }
        }
        if (!sent) {
            continue;
        }
        const double latency = double(sent->request.firstUs - t) / 1000.0;
        double rest = 0;
        if (current && current->answered && current->reply.lastUs > t) {
            rest = double(current->reply.lastUs - t) / 1000.0;
        }
        f.latencyMs.push_back(latency);
        f.restMs.push_back(rest);
        f.excessMs.push_back(latency - rest);
        f.withinTarget += latency <= rest + 11.0 ? 1 : 0;
    }

    std::size_t d = 0;
    for (std::size_t i = 0; i + 1 < exchanges.size(); ++i) {
        const Exchange& e = exchanges[i];
        const qint64 next = exchanges[i + 1].request.firstUs;
        if (!e.answered) {
            continue;
        }
        while (d < deliveries.size() && deliveries[d].deliveredUs < e.reply.lastUs) {
            ++d;
        }
        if (d == deliveries.size() || deliveries[d].doneUs > next) {
            continue;
        }
        std::optional<qint64> written;
        for (const qint64 w : writes) {
            if (w >= deliveries[d].doneUs && w <= next) {
                written = w;
            }
        }
        std::optional<qint64> fired;
        for (const qint64 w : ticks.firedUs) {
            if (w >= deliveries[d].doneUs && written && w <= *written) {
                fired = w;
            }
        }
        if (!written || !fired) {
            continue;
        }
        f.deliveryMs.push_back(double(deliveries[d].deliveredUs - e.reply.lastUs) / 1000.0);
        f.handlingMs.push_back(double(deliveries[d].doneUs - deliveries[d].deliveredUs) / 1000.0);
        f.timerMs.push_back(double(*fired - deliveries[d].doneUs) / 1000.0);
        f.tickMs.push_back(double(*written - *fired) / 1000.0);
        f.writeOutMs.push_back(double(next - *written) / 1000.0);
    }
    if (f.latencyMs.empty()) {
        fail(QStringLiteral("no click reached the line"));
    }
    return f;
}

// ---- the table

QString num(double v, int decimals) {
    return QString::number(v, 'f', decimals);
}

QString ratio(double a, double b) {
    return b > 0 ? num(a / b, 3) : QString();
}

QString verdict(bool met) {
    return met ? QStringLiteral("yes") : QStringLiteral("**no**");
}

class Table {
public:
    explicit Table(QStringList header) { rows_ << std::move(header); }
    void add(QStringList row) {
        while (row.size() < rows_.front().size()) {
            row << QString();
        }
        rows_ << std::move(row);
    }
    void print() const {
        std::vector<qsizetype> width(static_cast<std::size_t>(rows_.front().size()), 3);
        for (const QStringList& r : rows_) {
            for (qsizetype c = 0; c < r.size(); ++c) {
                width[static_cast<std::size_t>(c)] =
                    std::max(width[static_cast<std::size_t>(c)], r[c].size());
            }
        }
        auto line = [&](const QStringList& r) {
            QString out = QStringLiteral("|");
            for (qsizetype c = 0; c < r.size(); ++c) {
                const qsizetype w = width[static_cast<std::size_t>(c)];
                out += u' ' + (c == 0 ? r[c].leftJustified(w) : r[c].rightJustified(w)) +
                       QStringLiteral(" |");
            }
            std::printf("%s\n", qPrintable(out));
        };
        line(rows_.front());
        QString rule = QStringLiteral("|");
        for (std::size_t c = 0; c < width.size(); ++c) {
            rule += (c == 0 ? QStringLiteral(":") + QString(width[c] + 1, u'-')
                            : QString(width[c] + 1, u'-') + QStringLiteral(":")) +
                    u'|';
        }
        std::printf("%s\n", qPrintable(rule));
        for (qsizetype i = 1; i < rows_.size(); ++i) {
            line(rows_[i]);
        }
    }

private:
    QList<QStringList> rows_;
};

QString machine() {
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    QString model;
    if (cpuinfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray& l : cpuinfo.readAll().split('\n')) {
            if (l.startsWith("model name")) {
                model = QString::fromLatin1(l.mid(l.indexOf(':') + 1).trimmed());
                break;
            }
        }
    }
    return QStringLiteral("%1, %2 CPUs, Linux %3, Qt %4")
        .arg(model.isEmpty() ? QSysInfo::currentCpuArchitecture() : model)
        .arg(QThread::idealThreadCount())
        .arg(QSysInfo::kernelVersion(), QString::fromLatin1(qVersion()));
}

void report(const Options& o, const LaunchFigures& launch, const SideBySide& paced,
            const SideBySide& unpaced, const ClickFigures& clicks) {
    const Summary oc = Summarize(paced.ours.periodMs);
    const Summary ic = Summarize(paced.ideal.periodMs);
    const Summary og = Summarize(paced.ours.gapMs);
    const Summary ig = Summarize(paced.ideal.gapMs);
    const double floor = Summarize(paced.ours.floorMs).median;
    const double cycleTarget = floor + kPolls * 10.5;
    const Summary lat = Summarize(clicks.latencyMs);
    const Summary rest = Summarize(clicks.restMs);
    const Summary excess = Summarize(clicks.excessMs);
    const Summary start = Summarize(launch.ms);
    const double perMinute = 60.0 / paced.seconds;
    const double oursCpuS = double(paced.oursCpuUs) / 1e6 * perMinute;
    const double idealCpuS = double(paced.idealCpuUs) / 1e6 * perMinute;
    const double oursCore = oursCpuS / 60.0 * 100.0;
    const double idealCore = idealCpuS / 60.0 * 100.0;
    const double peakMb = double(paced.peakRssKb) / 1024.0;
    const double oursPerExchange = unpaced.oursRate > 0 ? 1000.0 / unpaced.oursRate : 0;
    const double idealPerExchange = unpaced.idealRate > 0 ? 1000.0 / unpaced.idealRate : 0;

    std::printf("\nfp0panel benchmark (%s run): %d poll cycles side by side with the ideal client "
                "over %.0f s,\n9600 8O1 paced, %.0f ms scan; %d launches; %d clicks; %.0f s "
                "unpaced.\n%s\n\n",
                o.quick ? "short" : "full", oc.n, paced.seconds, kScanMs, int(launch.ms.size()),
                int(clicks.latencyMs.size()), unpaced.seconds, qPrintable(machine()));

    Table t({QStringLiteral("figure"), QStringLiteral("fp0panel"), QStringLiteral("ideal"),
             QStringLiteral("ours/ideal"), QStringLiteral("floor"), QStringLiteral("ours/floor"),
             QStringLiteral("target"), QStringLiteral("met")});
    t.add({QStringLiteral("poll cycle median (ms)"), num(oc.median, 1), num(ic.median, 1),
           ratio(oc.median, ic.median), num(floor, 1), ratio(oc.median, floor),
           QStringLiteral("≤ %1").arg(num(cycleTarget, 1)), verdict(oc.median <= cycleTarget)});
    t.add({QStringLiteral("poll cycle p95 (ms)"), num(oc.p95, 1), num(ic.p95, 1),
           ratio(oc.p95, ic.p95), num(floor, 1), ratio(oc.p95, floor),
           QStringLiteral("≤ %1").arg(num(cycleTarget, 1)), verdict(oc.p95 <= cycleTarget)});
    t.add({QStringLiteral("poll cycle max (ms)"), num(oc.max, 1), num(ic.max, 1),
           ratio(oc.max, ic.max), num(floor, 1), ratio(oc.max, floor)});
    const double beyondIdeal = (oc.median - ic.median) / kPolls;
    t.add({QStringLiteral("poll cycle beyond the ideal, per exchange (ms)"), num(beyondIdeal, 2),
           QString(), QString(), QString(), QString(), QStringLiteral("≤ 10.50"),
           verdict(beyondIdeal <= 10.5)});
    t.add({QStringLiteral("gap per exchange median (ms)"), num(og.median, 2), num(ig.median, 2),
           QString(), QString(), QString(), QStringLiteral("≤ 10.50"), verdict(og.median <= 10.5)});
    t.add({QStringLiteral("gap per exchange p95 (ms)"), num(og.p95, 2), num(ig.p95, 2), QString(),
           QString(), QString(), QStringLiteral("≤ 12.00"), verdict(og.p95 <= 12.0)});
    t.add({QStringLiteral("gap per exchange max (ms)"), num(og.max, 2), num(ig.max, 2)});
    t.add({QStringLiteral("unpaced exchanges per second"), num(unpaced.oursRate, 1),
           num(unpaced.idealRate, 0), ratio(unpaced.oursRate, unpaced.idealRate)});
    t.add({QStringLiteral("unpaced time per exchange (ms)"), num(oursPerExchange, 3),
           num(idealPerExchange, 3), ratio(oursPerExchange, idealPerExchange)});
    t.add({QStringLiteral("unpaced, ours beyond the 10 ms tick (ms)"),
           num(oursPerExchange - kTickMs, 3), QString(), QString(), QString(), QString(),
           QStringLiteral("≤ 0.500"), verdict(oursPerExchange - kTickMs <= 0.5)});
    t.add({QStringLiteral("click-to-wire median (ms)"), num(lat.median, 2)});
    t.add({QStringLiteral("click-to-wire p95 (ms)"), num(lat.p95, 2)});
    t.add({QStringLiteral("click-to-wire max (ms)"), num(lat.max, 2)});
    t.add({QStringLiteral("rest of exchange at the click, median (ms)"), num(rest.median, 2)});
    t.add({QStringLiteral("click-to-wire beyond that rest, median (ms)"), num(excess.median, 2)});
    t.add({QStringLiteral("click-to-wire beyond that rest, max (ms)"), num(excess.max, 2),
           QString(), QString(), QString(), QString(), QStringLiteral("≤ 11.00"),
           verdict(clicks.withinTarget == int(clicks.latencyMs.size())) +
               QStringLiteral(" (%1/%2)").arg(clicks.withinTarget).arg(clicks.latencyMs.size())});
    t.add({QStringLiteral("CPU per minute of polling (s)"), num(oursCpuS, 3), num(idealCpuS, 3),
           ratio(oursCpuS, idealCpuS), QString(), QString(), QStringLiteral("≤ 0.600"),
           verdict(oursCpuS <= 0.6)});
    t.add({QStringLiteral("CPU while polling (% of a core)"), num(oursCore, 2), num(idealCore, 2),
           QString(), QString(), QString(), QStringLiteral("≤ 1.00"), verdict(oursCore <= 1.0)});
    t.add({QStringLiteral("peak resident memory (MB)"), num(peakMb, 1), QString(), QString(),
           QString(), QString(), QStringLiteral("≤ 60.0"), verdict(peakMb <= 60.0)});
    t.add({QStringLiteral("launch to first frame median (s)"), num(start.median / 1000.0, 3),
           QString(), QString(), QString(), QString(), QStringLiteral("≤ 0.400"),
           verdict(start.median <= 400.0)});
    t.add({QStringLiteral("launch to first frame max (s)"), num(start.max / 1000.0, 3), QString(),
           QString(), QString(), QString(), QStringLiteral("≤ 0.400"),
           verdict(start.max <= 400.0)});
    t.print();

    const Summary dl = Summarize(clicks.deliveryMs);
    const Summary hd = Summarize(clicks.handlingMs);
    const Summary tm = Summarize(clicks.timerMs);
    const Summary tk = Summarize(clicks.tickMs);
    const Summary wo = Summarize(clicks.writeOutMs);
    std::printf("\nWhere the gap goes, in-process window on its own simulator (%d gaps), "
                "median / p95 / max in ms:\n",
                dl.n);
    auto part = [](const char* what, const Summary& s) {
        std::printf("  %-58s %6.3f / %6.3f / %6.3f\n", what, s.median, s.p95, s.max);
    };
    part("last reply character written -> port hands it up", dl);
    part("reply handling, until the tick is armed", hd);
    part("tick armed -> its timer event (10 ms interval)", tm);
    part("timer event -> next frame handed to the port", tk);
    part("frame handed to the port -> first character at the line", wo);
    std::printf("\nfp0panel while polling: %.0f wake-ups per second, %d threads, resident "
                "%.1f MB now.\n",
                double(paced.oursWakeups) / paced.seconds, paced.threads,
                double(paced.rssKb) / 1024.0);
    std::printf("The floor counts every character at 11 bits / 9600 baud plus the scan; the "
                "ideal client's cycle is what\nthis simulator allows: %.2f ms an exchange "
                "%s the floor.\n",
                std::abs(ic.median - floor) / kPolls, ic.median < floor ? "under" : "over");
    if (!clicks.messages.isEmpty()) {
        note(QStringLiteral("the in-process window showed messages: ") +
             clicks.messages.join(QStringLiteral(" | ")));
    }
}

Options parse(const QCoreApplication& app) {
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Runs fp0panel against fp0sim on real ptys beside an ideal client and "
                       "prints the figures."));
    p.addHelpOption();
    const QCommandLineOption quick(QStringLiteral("short"),
                                   QStringLiteral("The smoke run: about half a minute."));
    const QCommandLineOption panel(QStringLiteral("panel"), QStringLiteral("fp0panel to run."),
                                   QStringLiteral("path"), QStringLiteral(FP0BENCH_PANEL));
    const QCommandLineOption sim(QStringLiteral("sim"), QStringLiteral("fp0sim to run."),
                                 QStringLiteral("path"), QStringLiteral(FP0BENCH_SIM));
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("Seconds of side-by-side polling."),
                                     QStringLiteral("n"));
    p.addOptions({quick, panel, sim, seconds});
    p.process(app);
    Options o;
    o.panel = p.value(panel);
    o.sim = p.value(sim);
    if (p.isSet(quick)) {
        o.quick = true;
        o.pollSeconds = 18; // still over 50 cycles
        o.launches = 3;
        o.clicks = 30;
        o.unpacedSeconds = 2;
    }
    if (p.isSet(seconds)) {
        o.pollSeconds = qMax(1, p.value(seconds).toInt());
    }
    for (const QString& path : {o.panel, o.sim}) {
        if (!QFileInfo(path).isExecutable()) {
            fail(path + QStringLiteral(" is not an executable"));
        }
    }
    return o;
}

} // namespace
} // namespace bench

int main(int argc, char* argv[]) {
    using namespace bench;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a runtime directory of its own; a bare CI shell has none.
    QTemporaryDir runtime;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR") && runtime.isValid()) {
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    }
    QApplication app(argc, argv);
    try {
        const Options o = parse(app);
        note(QStringLiteral("launch to first frame, %1 launches").arg(o.launches));
        const LaunchFigures launch = measureLaunch(o);
        note(QStringLiteral("paced polling side by side, %1 s").arg(o.pollSeconds));
        const SideBySide paced = measureSideBySide(o, {}, o.pollSeconds);
        if (paced.ours.periodMs.size() < 50 && !o.quick) {
            note(QStringLiteral("only %1 whole cycles").arg(paced.ours.periodMs.size()));
        }
        if (paced.ours.periodMs.empty() || paced.ideal.periodMs.empty()) {
            fail(QStringLiteral("no whole poll cycle in the trace"));
        }
        note(QStringLiteral("unpaced polling side by side, %1 s").arg(o.unpacedSeconds));
        const SideBySide unpaced =
            measureSideBySide(o, {QStringLiteral("--no-pacing")}, o.unpacedSeconds);
        note(QStringLiteral("click-to-wire, %1 clicks in-process").arg(o.clicks));
        const ClickFigures clicks = measureClicks(o);
        report(o, launch, paced, unpaced, clicks);
    } catch (const CannotMeasure& e) {
        std::fprintf(stderr, "fp0bench: cannot measure: %s\n", qPrintable(e.why));
        return 1;
    }
    return 0;
}
