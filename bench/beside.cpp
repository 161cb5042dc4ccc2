/*
 * Measures two panel builds over one shared stretch of time, each with its own simulator, and
 * returns a pair of results per round. A round starts both, waits for their first frames, lets
 * them settle, then samples their processes before and after the same sleep. CPU and wakeups come
 * from those samples, the exchanges from the simulators' traces.
 */
#include "bench/beside.h"

#include "bench/monotonic.h"
#include "bench/processes.h"
#include "bench/procstat.h"
#include "bench/report.h"
#include "bench/traceanalysis.h"
#include "support/simprocess.h"

#include <QThread>

#include <memory>

namespace bench {
namespace {

// Members are destroyed in reverse order, so the panel goes before the simulator it is linked to.
struct Polling {
    std::unique_ptr<sim::SimProcess> sim;
    std::unique_ptr<PanelProcess> panel;
};

Polling startPolling(const Options& o, const QString& program) {
    Polling p;
    p.sim = std::make_unique<sim::SimProcess>(QStringList{}, o.sim);
    requireRunning(*p.sim);
    p.panel = std::make_unique<PanelProcess>(program, o.panelArgs, p.sim->linkPath());
    return p;
}

// Turns two samples into rates. CPU time is in microseconds: 150000 used over 10 s is 0.15 s, or
// 1.5 % of a core. With no exchange in the trace the wakeups figure is 0 instead of a division by
// zero.
BesideRun runOf(const Polling& p, const ProcessSample& before, const ProcessSample& after,
                double seconds) {
    requireKeptRunning(*p.panel, before.ok && after.ok);
    BesideRun r;
    const double exchanges = double(exchangesIn(p.sim->trace()).size());
    r.cpuPercent = double(after.cpuUs - before.cpuUs) / 1e6 / seconds * 100.0;
    r.wakeupsPerExchange = exchanges > 0 ? double(after.wakeups - before.wakeups) / exchanges : 0;
    r.exchangesPerSecond = exchanges / seconds;
    return r;
}

} // namespace

std::vector<BesideRound> measureBeside(const Options& o) {
    std::vector<BesideRound> rounds;
    for (int round = 0; round < o.besideRounds; ++round) {
        // Rounds 0, 2, 4 start --panel first, the odd ones --beside; the references below undo the
        // swap, so results keep their sides.
        const bool oursFirst = round % 2 == 0;
        Polling first = startPolling(o, oursFirst ? o.panel : o.beside);
        Polling second = startPolling(o, oursFirst ? o.beside : o.panel);
        Polling& ours = oursFirst ? first : second;
        Polling& theirs = oursFirst ? second : first;
        for (const Polling* p : {&ours, &theirs}) {
            requireFirstFrame(*p->sim, *p->panel, p->sim->linkPath());
        }
        QThread::msleep(1000); // past the start-up
        // Drops the start-up exchanges, which would otherwise be counted against the window's
        // seconds.
        ours.sim->clearTrace();
        theirs.sim->clearTrace();
        const ProcessSample oursBefore = sampleProcess(ours.panel->pid);
        const ProcessSample theirsBefore = sampleProcess(theirs.panel->pid);
        const qint64 t0 = monotonicUs();
        QThread::msleep(static_cast<unsigned long>(o.pollSeconds) * 1000);
        const ProcessSample oursAfter = sampleProcess(ours.panel->pid);
        const ProcessSample theirsAfter = sampleProcess(theirs.panel->pid);
        const double seconds = double(monotonicUs() - t0) / 1e6;
        rounds.push_back({runOf(ours, oursBefore, oursAfter, seconds),
                          runOf(theirs, theirsBefore, theirsAfter, seconds)});
        note(QStringLiteral("round %1 of %2: %3 % of a core against %4 %")
                 .arg(round + 1)
                 .arg(o.besideRounds)
                 .arg(rounds.back().ours.cpuPercent, 0, 'f', 2)
                 .arg(rounds.back().theirs.cpuPercent, 0, 'f', 2));
    }
    return rounds;
}

} // namespace bench
