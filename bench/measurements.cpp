/*
 * Takes the figures for launches, for polling beside the ideal client and for clicks, each on
 * simulators started for that purpose. Polling is measured from outside, with process samples
 * around a timed window and the simulators' traces for what crossed the line. Clicks need both
 * sides: clickInWindow() gives the times inside the window, and addLatencies() and addGapParts()
 * match them with the exchanges in the trace. That matching works because both sides read the same
 * monotonic clock.
 */
#include "bench/measurements.h"

#include "bench/cannotmeasure.h"
#include "bench/idealclient.h"
#include "bench/inprocesswindow.h"
#include "bench/monotonic.h"
#include "bench/processes.h"
#include "bench/procstat.h"
#include "support/simprocess.h"

#include "protocol/builders.h"
#include "protocol/frame.h"

#include <QThread>

#include <algorithm>
#include <optional>

namespace bench {
namespace {

QByteArray firstPollFrame() {
    return protocol::toWire(protocol::frame(protocol::polls()[0].text));
}

// Each click against the frame it sent: how long it took to reach the line, and how much of that
// was the exchange already on the line.
void addLatencies(const WindowRecord& w, const std::vector<Exchange>& exchanges, ClickFigures& f) {
    for (const auto& [t, frame] : w.clicks) {
        const Exchange* sent = nullptr;
        // The exchange in progress is the one whose frame the window had handed to the port by
        // the click, even if its first character reached the line a moment later.
        const auto handed = std::upper_bound(w.writesUs.begin(), w.writesUs.end(), t);
        // upper_bound finds the first write after the click, so the one before it is the last
        // frame handed over by then. 0 means that no frame had been.
        const qint64 lastHanded = handed == w.writesUs.begin() ? 0 : *std::prev(handed);
        const Exchange* current = nullptr;
        for (const Exchange& e : exchanges) {
            // The first exchange to start at or after that hand-over is the one the click had to
            // wait for.
            if (!current && lastHanded > 0 && e.request.firstUs >= lastHanded) {
                current = &e;
            }
            // The text must match as well as the time, since ordinary polls also start after the
            // click.
            if (e.request.firstUs > t && e.request.text == frame) {
                sent = &e;
                break;
            }
        }
        // A click whose frame is not in the trace enters none of the figures.
        if (!sent) {
            continue;
        }
        const double latency = double(sent->request.firstUs - t) / 1000.0;
        double rest = 0;
        // The rest stays 0 when the line was already idle at the click, or when that exchange got
        // no answer.
        if (current && current->answered && current->reply.lastUs > t) {
            rest = double(current->reply.lastUs - t) / 1000.0;
        }
        f.latencyMs.push_back(latency);
        f.restMs.push_back(rest);
        f.excessMs.push_back(latency - rest);
        // With 9.5 ms left of the exchange, a latency of 18 ms is within 9.5 + 11 = 20.5 and
        // counts, with an excess of 8.5 ms. At 21 ms it would not count.
        f.withinTarget += latency <= rest + 11.0 ? 1 : 0;
    }
}

// Each gap between a reply and the next frame in its parts, where the window's stamps show them
// all.
void addGapParts(const WindowRecord& w, const std::vector<Exchange>& exchanges, ClickFigures& f) {
    // Both lists are in time order, so `d` only moves forward and is kept from one exchange to the
    // next.
    std::size_t d = 0;
    for (std::size_t i = 0; i + 1 < exchanges.size(); ++i) {
        const Exchange& e = exchanges[i];
        const qint64 next = exchanges[i + 1].request.firstUs;
        if (!e.answered) {
            continue;
        }
        while (d < w.deliveries.size() && w.deliveries[d].deliveredUs < e.reply.lastUs) {
            ++d;
        }
        // A delivery finished after the next frame began cannot be the one that led to it, so this
        // gap is left out.
        if (d == w.deliveries.size() || w.deliveries[d].doneUs > next) {
            continue;
        }
        const WindowRecord::Delivery& delivery = w.deliveries[d];
        std::optional<qint64> written;
        // Keeps the last write between the armed tick and the next frame's first character.
        for (const qint64 t : w.writesUs) {
            if (t >= delivery.doneUs && t <= next) {
                written = t;
            }
        }
        // Likewise the last tick before that write. Without a write no tick qualifies.
        std::optional<qint64> fired;
        for (const qint64 t : w.tickFiredUs) {
            if (t >= delivery.doneUs && written && t <= *written) {
                fired = t;
            }
        }
        if (!written || !fired) {
            continue;
        }
        // The five parts add up to the whole gap. Say the reply ends at 1000 us, is delivered at
        // 1200 and handled by 1300, the tick fires at 11300, the write follows at 11400 and the
        // frame appears at 11900. The parts are 0.2, 0.1, 10, 0.1 and 0.5 ms, together 10.9.
        f.deliveryMs.push_back(double(delivery.deliveredUs - e.reply.lastUs) / 1000.0);
        f.handlingMs.push_back(double(delivery.doneUs - delivery.deliveredUs) / 1000.0);
        f.timerMs.push_back(double(*fired - delivery.doneUs) / 1000.0);
        f.tickMs.push_back(double(*written - *fired) / 1000.0);
        f.writeOutMs.push_back(double(next - *written) / 1000.0);
    }
}

} // namespace

LaunchFigures measureLaunch(const Options& o) {
    LaunchFigures f;
    for (int i = 0; i < o.launches; ++i) {
        // A fresh simulator and pty each time, as an operator's first start would find them.
        sim::SimProcess sim({}, o.sim);
        requireRunning(sim);
        PanelProcess panel(o.panel, o.panelArgs, sim.linkPath());
        if (!sim.waitForRx(1, 5000)) {
            fail(QStringLiteral("fp0panel sent no frame within 5 s of its start: ") +
                 panel.output());
        }
        const QList<sim::TraceRecord> trace = sim.trace();
        // Records come in both directions, and the first received one is the panel's first frame.
        // Its time less the process's start is the launch figure.
        for (const sim::TraceRecord& w : trace) {
            if (w.rx) {
                f.ms.push_back(double(w.firstUs - panel.startedUs) / 1000.0);
                break;
            }
        }
    }
    return f;
}

// Both clients poll at the same time, so whatever else loads the machine during the window falls
// on both. The options in `simArgs` go to both simulators for the same reason.
SideBySide measureSideBySide(const Options& o, const QStringList& simArgs, int seconds,
                             bool countCalls) {
    sim::SimProcess simOurs(simArgs, o.sim);
    sim::SimProcess simIdeal(simArgs, o.sim);
    requireRunning(simOurs);
    requireRunning(simIdeal);
    PanelProcess panel(o.panel, o.panelArgs, simOurs.linkPath());
    IdealClient ideal;
    if (!ideal.start(simIdeal.linkPath())) {
        fail(ideal.error());
    }
    requireFirstFrame(simOurs, panel, simOurs.linkPath());
    QThread::msleep(1000); // past the start-up

    simOurs.clearTrace();
    simIdeal.clearTrace();
    const ProcessSample before = sampleProcess(panel.pid);
    const qint64 idealBefore = ideal.cpuUs();
    const qint64 t0 = monotonicUs();
    QThread::msleep(static_cast<unsigned long>(seconds) * 1000);
    const ProcessSample after = sampleProcess(panel.pid);
    // Has to be read before ideal.stop(), after which cpuUs() returns 0.
    const qint64 idealAfter = ideal.cpuUs();
    const qint64 t1 = monotonicUs();
    // Runs after t1, so the counting stays out of the CPU figures.
    const SyscallFigure syscalls =
        countSyscalls(o.countSyscalls && countCalls, panel.pid, std::min(seconds, kSyscallSeconds));
    ideal.stop();
    requireKeptRunning(panel, before.ok && after.ok);

    SideBySide r;
    r.seconds = double(t1 - t0) / 1e6;
    const auto oursExchanges = exchangesIn(simOurs.trace());
    const auto idealExchanges = exchangesIn(simIdeal.trace());
    // Without pacing the simulator adds no scan time, so the floor must not include it either.
    const double scan = simArgs.contains(QStringLiteral("--no-pacing")) ? 0.0 : kScanMs;
    r.ours = pollCycles(oursExchanges, firstPollFrame(), kPolls, scan);
    r.ideal = pollCycles(idealExchanges, firstPollFrame(), kPolls, scan);
    r.oursRate = exchangeRate(oursExchanges);
    r.idealRate = exchangeRate(idealExchanges);
    r.oursCpuUs = after.cpuUs - before.cpuUs;
    r.idealCpuUs = idealAfter - idealBefore;
    r.oursWakeups = after.wakeups - before.wakeups;
    r.oursSyscalls = syscalls;
    // Memory and threads are levels, taken from the closing sample alone. The CPU times and
    // wakeups above are differences between two samples.
    r.peakRssKb = after.peakRssKb;
    r.rssKb = after.rssKb;
    r.threads = after.threads;
    return r;
}

// Window and simulator start their records together, so the two can be matched without an offset.
// Fails if no click at all could be followed to the line.
ClickFigures measureClicks(const Options& o) {
    sim::SimProcess sim({}, o.sim);
    requireRunning(sim);
    const WindowRecord window = clickInWindow(sim, o.clicks);
    const auto exchanges = exchangesIn(sim.trace());
    ClickFigures f;
    f.messages = window.messages;
    addLatencies(window, exchanges, f);
    addGapParts(window, exchanges, f);
    if (f.latencyMs.empty()) {
        fail(QStringLiteral("no click reached the line"));
    }
    return f;
}

} // namespace bench
