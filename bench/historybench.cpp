/*
 * Compares four panel configurations running side by side, each on its own simulator, and prints
 * what watched registers and the record cost. The panels are started together and given time to
 * settle; then the traces are cleared and CPU figures are taken on both sides of one sleep. The
 * traces give the cycle times, which are set against a prediction: the fixed cycle's measured
 * period plus the wire time, scan and gap of the added frames. The later sums pick runs by their
 * position in the array, so its order matters.
 */
#include "bench/historybench.h"

#include "bench/cannotmeasure.h"
#include "bench/measurements.h"
#include "bench/monotonic.h"
#include "bench/processes.h"
#include "bench/procstat.h"
#include "bench/stats.h"
#include "bench/traceanalysis.h"
#include "commands/planbound.h"
#include "commands/watchlist.h"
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
// 200 registers and contacts spread over every area (the file registers need a C32).
const QString kEveryArea =
    QStringLiteral("DT100-DT139,DT200:d32,DT204:f,DT210-DT213:u32,DT300:h,DT320:bcd,DT1000-DT1005,"
                   "LD0-LD9,LD20:f,LD30,FL0-FL7,FL100:h32,FL200,"
                   "WX1,WY1:b,WR1-WR6:h,WL0-WL3,SV0-SV15,EV0-EV15:u,"
                   "X10-X13,X27,Y10-Y17,R10-R1F,R9010,R9013,R901A,L0-L7,L45,L100,"
                   "T0-T15,C100-C115,C130,C131");

// One configuration and its readings. The simulator is declared before the panel, so the panel is
// destroyed first. The entries are filled by position, so a new member needs its place in each
// initializer.
struct Run {
    const char* name;
    QStringList args;
    int polls; // exchanges in its cycle
    QStringList simArgs;
    std::unique_ptr<sim::SimProcess> sim;
    std::unique_ptr<PanelProcess> panel;
    ProcessSample before;
    ProcessSample after;
    qint64 cpuBeforeNs = 0;
    qint64 cpuAfterNs = 0;
};

// The line time of one frame and its reply, from the builders: what a watched frame adds.
double frameWireMs(const protocol::Message& c) {
    // Request and reply both occupy the line, so their characters add up: 20 sent and 30 returned
    // cost 50 times kCharMs.
    const auto sent = protocol::toWire(protocol::frame(c.text)).size();
    return double(sent + c.replyLength) * kCharMs;
}

} // namespace

void measureHistory(const Options& o) {
    // Declared before the runs, so it outlives the panels: the one that records is gone before the
    // directory is removed.
    QTemporaryDir dir;
    const QString recordPath = dir.filePath(QStringLiteral("record.csv"));
    // The same text goes to the panel as --watch, so planning it here tells how many frames the
    // panel adds to its cycle. It has to parse, since the list is used directly.
    const commands::WatchList everyArea = *commands::parseWatchList(kEveryArea).list;
    const std::vector<commands::WatchFrame> everyAreaFrames = commands::planFrames(everyArea);
    const int everyAreaPolls = protocol::kFixedPolls + static_cast<int>(everyAreaFrames.size());
    // The poll counts must match the arguments: 7 is the fixed cycle's 5 and the two frames of
    // kWatch. A change to kWatch that alters its number of frames has to change the 7 in both
    // entries. The results are read by index: 0 is the baseline, 1 and 2 differ only in the
    // record, and 3 is the large list.
    Run runs[] = {
        {"fixed cycle", {}, 5, {}, {}, {}, {}, {}, 0, 0},
        {"10 watched in 2 frames",
         {QStringLiteral("--watch"), kWatch},
         7,
         {},
         {},
         {},
         {},
         {},
         0,
         0},
        {"watched, record on",
         {QStringLiteral("--watch"), kWatch, QStringLiteral("--record"), recordPath},
         7,
         {},
         {},
         {},
         {},
         {},
         0,
         0},
        {"200 over every area",
         {QStringLiteral("--watch"), kEveryArea},
         everyAreaPolls,
         {QStringLiteral("--model"), QStringLiteral("C32")},
         {},
         {},
         {},
         {},
         0,
         0},
    };
    for (Run& r : runs) {
        r.sim = std::make_unique<sim::SimProcess>(r.simArgs, o.sim);
        requireRunning(*r.sim);
        r.panel = std::make_unique<PanelProcess>(o.panel, o.panelArgs + r.args, r.sim->linkPath());
    }
    // Waiting in a second loop lets the panels start up together; each has up to 5 s to send a
    // frame before the whole measurement is given up.
    for (Run& r : runs) {
        if (!r.sim->waitForRx(1, 5000)) {
            fail(QStringLiteral("fp0panel (%1) sent no frame: %2")
                     .arg(QString::fromLatin1(r.name), r.panel->output()));
        }
    }
    QThread::msleep(1000); // past the start-up
    for (Run& r : runs) {
        // Clearing the trace here keeps start-up frames out of the cycle times.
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
        // Without both samples and a live panel the differences below would mean nothing. fail
        // throws, so no partial table is printed.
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
    // One slot per entry of runs, in the same order.
    double period[4] = {0, 0, 0, 0};
    double cpu[4] = {0, 0, 0, 0};
    for (std::size_t i = 0; i < std::size(runs); ++i) {
        Run& r = runs[i];
        const CycleFigures f = pollCycles(exchangesIn(r.sim->trace()), firstPoll, r.polls, kScanMs);
        const Summary p = summarize(f.periodMs);
        const Summary floor = summarize(f.floorMs);
        period[i] = p.median;
        // Nanoseconds to percent of a core: dividing by 1e9 and multiplying by 100 is dividing by
        // 1e7. So 50,000,000 ns over 10 s gives 5 / 10 = 0.5 %.
        cpu[i] = double(r.cpuAfterNs - r.cpuBeforeNs) / 1e7 / seconds;
        std::printf("  %-24s %10.1f %10.1f %10.3f %8d %8.1f\n", r.name, p.median, floor.median,
                    cpu[i], p.n, double(r.after.rssKb) / 1024.0);
    }
    // What the two frames add: their characters on the line, fp0sim's scan and the send tick.
    const double wire = frameWireMs(protocol::readRegisters(100, 104)) +
                        frameWireMs(protocol::readRegisters(200, 204));
    // Each added frame also costs one scan and one send gap besides its characters, hence the
    // factor 2. The base is the period measured in this same run, so only the added part is
    // computed. A prediction of 400 ms against 404 ms measured prints as +1.00 %.
    const double predicted = period[0] + wire + 2 * (kScanMs + kTickMs);
    std::printf("  two frames' wire time %.1f ms (+ 2 x (%.0f ms scan + %.0f ms gap)): fixed + "
                "frames %.1f ms, measured %.1f ms, %+.2f %%\n",
                wire, kScanMs, kTickMs, predicted, period[1],
                (period[1] - predicted) / predicted * 100.0);
    // The watched frames of every area: their characters against the fewest the frame rules
    // allow, and the cycle against its wire time.
    const int cost = commands::planCost(everyAreaFrames);
    // The bound is the yardstick for the plan: a cost of 420 characters against a bound of 400
    // prints as +5.0 %.
    const int bound = commands::planLowerBound(everyArea);
    double everyAreaWire = 0;
    for (const commands::WatchFrame& f : everyAreaFrames) {
        everyAreaWire += frameWireMs(f.message);
    }
    // The same sum as for the two frames, with the scan and gap counted once for each planned
    // frame.
    const double everyAreaPredicted =
        period[0] + everyAreaWire + double(everyAreaFrames.size()) * (kScanMs + kTickMs);
    std::printf(
        "  200 over every area: %zu frames, %d characters a cycle, at least %d for any plan "
        "(%+.1f %%); frames' wire time %.1f ms: fixed + frames %.1f ms, measured %.1f ms, "
        "%+.2f %%\n",
        everyAreaFrames.size(), cost, bound, 100.0 * (cost - bound) / bound, everyAreaWire,
        everyAreaPredicted, period[3],
        (period[3] - everyAreaPredicted) / everyAreaPredicted * 100.0);
    // The size is read while the recording panel still runs, so it covers what was written since
    // its start, not just the measured window.
    QFile record(recordPath);
    const qint64 bytes = record.size();
    // Both runs watch the same registers, so the difference in CPU is put down to the record; it
    // is in percentage points, not a ratio.
    std::printf("  record on against off: %+.3f points of CPU (%lld bytes written)\n",
                cpu[2] - cpu[1], static_cast<long long>(bytes));
}

} // namespace bench
