#include "bench/historybench.h"

#include "bench/cannotmeasure.h"
#include "bench/measurements.h"
#include "bench/monotonic.h"
#include "bench/processes.h"
#include "bench/procstat.h"
#include "bench/stats.h"
#include "bench/traceanalysis.h"
#include "protocol/builders.h"
#include "protocol/frame.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <memory>

namespace bench {
namespace {

// Ten registers in two runs, far enough apart to be two frames.
const QString kWatch = QStringLiteral("DT100-DT104,DT200-DT204");

// The CPU time of all of a process's threads in ns, from the scheduler's own account
// (/proc/PID/task/*/schedstat): /proc's stat counts in 10 ms ticks, too coarse for a tenth of a
// point over a minute. Threads that ended are not in it; fp0panel's live as long as it does.
qint64 cpuNs(qint64 pid) {
    qint64 ns = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile f(tasks + u'/' + task + QStringLiteral("/schedstat"));
        if (f.open(QIODevice::ReadOnly)) {
            ns += f.readAll().split(' ').value(0).toLongLong();
        }
    }
    return ns;
}

struct Run {
    const char* name;
    QStringList args;
    int polls; // exchanges in its cycle
    std::unique_ptr<sim::SimProcess> sim;
    std::unique_ptr<PanelProcess> panel;
    ProcessSample before;
    ProcessSample after;
    qint64 cpuBeforeNs = 0;
    qint64 cpuAfterNs = 0;
};

// The line time of one frame and its reply, from the builders: what a watched frame adds.
double frameWireMs(const protocol::Message& c) {
    const auto sent = protocol::toWire(protocol::frame(c.text)).size();
    return double(sent + c.replyLength) * kCharMs;
}

} // namespace

void measureHistory(const Options& o) {
    QTemporaryDir dir;
    const QString recordPath = dir.filePath(QStringLiteral("record.csv"));
    Run runs[] = {
        {"fixed cycle", {}, 5, {}, {}, {}, {}, 0, 0},
        {"10 watched in 2 frames", {QStringLiteral("--watch"), kWatch}, 7, {}, {}, {}, {}, 0, 0},
        {"watched, record on",
         {QStringLiteral("--watch"), kWatch, QStringLiteral("--record"), recordPath},
         7,
         {},
         {},
         {},
         {},
         0,
         0},
    };
    for (Run& r : runs) {
        r.sim = std::make_unique<sim::SimProcess>(QStringList{}, o.sim);
        requireRunning(*r.sim);
        r.panel = std::make_unique<PanelProcess>(o.panel, o.panelArgs + r.args, r.sim->linkPath());
    }
    for (Run& r : runs) {
        if (!r.sim->waitForRx(1, 5000)) {
            fail(QStringLiteral("fp0panel (%1) sent no frame: %2")
                     .arg(QString::fromLatin1(r.name), r.panel->output()));
        }
    }
    QThread::msleep(1000); // past the start-up
    for (Run& r : runs) {
        r.sim->clearTrace();
        r.before = sampleProcess(r.panel->pid);
        r.cpuBeforeNs = cpuNs(r.panel->pid);
    }
    const qint64 t0 = monotonicUs();
    QThread::msleep(static_cast<unsigned long>(o.pollSeconds) * 1000);
    const double seconds = double(monotonicUs() - t0) / 1e6;
    for (Run& r : runs) {
        r.after = sampleProcess(r.panel->pid);
        r.cpuAfterNs = cpuNs(r.panel->pid);
        if (!r.before.ok || !r.after.ok || !r.panel->running()) {
            fail(QStringLiteral("fp0panel (%1) did not keep running: %2")
                     .arg(QString::fromLatin1(r.name), r.panel->output()));
        }
    }

    const QByteArray firstPoll = protocol::toWire(protocol::frame(protocol::polls()[0].text));
    std::printf("\nwatched registers and the record, side by side for %.0f s (fp0panel against "
                "fp0sim, 9600 baud)\n",
                seconds);
    std::printf("  %-24s %10s %10s %10s %8s %8s\n", "", "cycle ms", "floor ms", "CPU %", "cycles",
                "RSS MB");
    double period[3] = {0, 0, 0};
    double cpu[3] = {0, 0, 0};
    for (std::size_t i = 0; i < 3; ++i) {
        Run& r = runs[i];
        const CycleFigures f = pollCycles(exchangesIn(r.sim->trace()), firstPoll, r.polls, kScanMs);
        const Summary p = summarize(f.periodMs);
        const Summary floor = summarize(f.floorMs);
        period[i] = p.median;
        cpu[i] = double(r.cpuAfterNs - r.cpuBeforeNs) / 1e7 / seconds;
        std::printf("  %-24s %10.1f %10.1f %10.3f %8d %8.1f\n", r.name, p.median, floor.median,
                    cpu[i], p.n, double(r.after.rssKb) / 1024.0);
    }
    // What the two frames add: their characters on the line, fp0sim's scan and the send tick.
    const double wire = frameWireMs(protocol::readRegisters(100, 104)) +
                        frameWireMs(protocol::readRegisters(200, 204));
    const double predicted = period[0] + wire + 2 * (kScanMs + kTickMs);
    std::printf("  two frames' wire time %.1f ms (+ 2 x (%.0f ms scan + %.0f ms gap)): fixed + "
                "frames %.1f ms, measured %.1f ms, %+.2f %%\n",
                wire, kScanMs, kTickMs, predicted, period[1],
                (period[1] - predicted) / predicted * 100.0);
    QFile record(recordPath);
    const qint64 bytes = record.size();
    std::printf("  record on against off: %+.3f points of CPU (%lld bytes written)\n",
                cpu[2] - cpu[1], static_cast<long long>(bytes));
}

} // namespace bench
