/*
 * Runs the panel on lines of different speed, gap and transport, and times how it finds a TCP
 * listener that went away. For a row, measureLine() starts two identical simulators, one for the
 * panel and one for the ideal client, and lets both poll through the same window. The figures come
 * from two sources: process samples around the window give the CPU cost, and the simulators'
 * traces give the cycles. measureTakeUp() instead keeps one panel alive while it stops and
 * restarts the simulator on a fixed port.
 */
#include "bench/lines.h"

#include "bench/cannotmeasure.h"
#include "bench/idealclient.h"
#include "bench/measurements.h"
#include "bench/monotonic.h"
#include "bench/processes.h"
#include "bench/procstat.h"
#include "support/simprocess.h"

#include "protocol/builders.h"
#include "protocol/frame.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>

#include <algorithm>

namespace bench {
namespace {

// Measures one combination and fails if the panel completes no whole cycle. Both clients get the
// same launch settings, so a difference between their cycles comes from the client and not from
// the line.
LineRow measureLine(const Options& o, bool tcp, int baud, int gap, int seconds) {
    sim::SimProcess::Launch launch;
    launch.extraArgs = {QStringLiteral("--baud"), QString::number(baud)};
    launch.program = o.sim;
    if (tcp) {
        launch.tcp = QStringLiteral("0");
    }
    sim::SimProcess sim(launch);
    sim::SimProcess simIdeal(launch);
    requireRunning(sim);
    requireRunning(simIdeal);
    const QString target = tcp ? sim.slavePath() : sim.linkPath();
    IdealClient ideal;
    if (!ideal.start(tcp ? simIdeal.slavePath() : simIdeal.linkPath(), baud)) {
        fail(ideal.error());
    }
    QStringList args = o.panelArgs;
    args << QStringLiteral("--baud") << QString::number(baud) << QStringLiteral("--gap")
         << QString::number(gap);
    if (tcp) {
        args << QStringLiteral("--port") << target;
    }
    PanelProcess panel(o.panel, args, target);
    requireFirstFrame(sim, panel, target);
    QThread::msleep(1000); // past the start-up

    // Both traces restart here, after the start-up second, so that connecting and the first
    // exchanges do not count.
    sim.clearTrace();
    simIdeal.clearTrace();
    const ProcessSample before = sampleProcess(panel.pid);
    const qint64 t0 = monotonicUs();
    QThread::msleep(static_cast<unsigned long>(seconds) * 1000);
    const ProcessSample after = sampleProcess(panel.pid);
    const qint64 t1 = monotonicUs();
    // Counted after the closing sample, so that the counting adds nothing to the CPU time or the
    // context switches.
    const SyscallFigure syscalls =
        countSyscalls(o.countSyscalls, panel.pid, std::min(seconds, kSyscallSeconds));
    ideal.stop();
    requireKeptRunning(panel, before.ok && after.ok);
    LineRow r;
    r.tcp = tcp;
    r.baud = baud;
    r.gapMs = gap;
    r.seconds = double(t1 - t0) / 1e6;
    r.cpuUs = after.cpuUs - before.cpuUs;
    r.wakeups = after.wakeups - before.wakeups;
    r.syscalls = syscalls;
    const auto exchanges = exchangesIn(sim.trace());
    const QByteArray first = protocol::toWire(protocol::frame(protocol::polls()[0].text));
    // A character takes 11 bits on the line: 11000 / 9600 is about 1.146 ms, and 11000 / 115200
    // about 0.095 ms.
    const double charMs = 11.0 * 1000.0 / baud;
    r.cycles = pollCycles(exchanges, first, kPolls, kScanMs, charMs);
    r.ideal = pollCycles(exchangesIn(simIdeal.trace()), first, kPolls, kScanMs, charMs);
    r.rate = exchangeRate(exchanges);
    if (r.cycles.periodMs.empty()) {
        fail(QStringLiteral("no whole poll cycle at %1 baud, gap %2, %3")
                 .arg(baud)
                 .arg(gap)
                 .arg(tcp ? QStringLiteral("TCP") : QStringLiteral("pty")));
    }
    return r;
}

// A loopback port nothing listens at now.
quint16 freePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        fail(QStringLiteral("no free TCP port on loopback: ") + probe.errorString());
    }
    return probe.serverPort();
}

} // namespace

// A full run gives 2 x 3 x 2 = 12 rows. The short run keeps two, one for each transport, and
// --cpu-only keeps the pty one alone.
std::vector<LineRow> measureLines(const Options& o) {
    std::vector<LineRow> rows;
    for (const bool tcp : {false, true}) {
        for (const int baud : {9600, 19200, 115200}) {
            for (const int gap : {10, 0}) {
                if ((o.quick || o.cpuOnly) && (baud != 115200 || gap != 0)) {
                    continue;
                }
                if (o.cpuOnly && tcp) {
                    continue;
                }
                rows.push_back(measureLine(o, tcp, baud, gap, o.lineSeconds));
            }
        }
    }
    return rows;
}

// The port is picked once and used for every restart, because the panel is told its target only at
// launch and has to find the listener there again.
TakeUpFigures measureTakeUp(const Options& o) {
    TakeUpFigures f;
    const QString port = QString::number(freePort());
    const QString target = QStringLiteral("tcp://127.0.0.1:") + port;
    sim::SimProcess::Launch launch;
    launch.program = o.sim;
    launch.tcp = QStringLiteral("127.0.0.1:") + port;
    auto sim = std::make_unique<sim::SimProcess>(launch);
    requireRunning(*sim);
    PanelProcess panel(o.panel, o.panelArgs + QStringList{QStringLiteral("--port"), target},
                       target);
    requireFirstFrame(*sim, panel, target);
    for (int i = 0; i < o.takeUps; ++i) {
        // The old simulator must be gone before a new one can listen on the same port.
        sim->stop();
        sim.reset();
        // Down for a while that differs from one try to the next, so that the listener comes
        // back at another point of the panel's once-a-second tries each time.
        const int down = 150 + i * 370 % 1000;
        // The remainder is taken before the sum, so the first four tries are down for 150, 520,
        // 890 and 260 ms.
        QThread::msleep(static_cast<unsigned long>(down));
        // From before fp0sim starts: an upper bound of the time since its listener came back.
        const qint64 t0 = monotonicUs();
        sim = std::make_unique<sim::SimProcess>(launch);
        requireRunning(*sim);
        if (!sim->waitForRx(1, 10000)) {
            fail(QStringLiteral("fp0panel did not take %1 up again within 10 s: ").arg(target) +
                 panel.output());
        }
        // Each try has a new simulator and so a new trace. Its first received frame marks the
        // take-up, and waitForRx() has made sure there is one.
        qint64 first = 0;
        for (const sim::TraceRecord& r : sim->trace()) {
            if (r.rx) {
                first = r.firstUs;
                break;
            }
        }
        f.ms.push_back(double(first - t0) / 1000.0);
        f.downMs.push_back(down);
    }
    requireKeptRunning(panel);
    return f;
}

} // namespace bench
