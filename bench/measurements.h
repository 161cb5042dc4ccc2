#pragma once
// The measurements of a run, each against fp0sim processes of its own: launch to first frame,
// fp0panel and the ideal client polling side by side, and click-to-wire in an in-process window.
// Each fails when it cannot measure.

#include "bench/options.h"
#include "bench/syscalls.h"
#include "bench/traceanalysis.h"

#include <QStringList>

#include <vector>

namespace bench {

inline constexpr double kScanMs = 2.0;  // fp0sim's scan when paced
inline constexpr double kTickMs = 10.0; // fp0panel's send tick
inline constexpr int kPolls = 5;        // exchanges in one poll cycle
// Of the window that counts system calls after the CPU's: they hardly vary from one exchange of a
// kind to the next.
inline constexpr int kSyscallSeconds = 5;

struct LaunchFigures {
    std::vector<double> ms; // in launch order; the first one starts cold
};

LaunchFigures measureLaunch(const Options& o);

struct SideBySide {
    CycleFigures ours;
    CycleFigures ideal;
    double seconds = 0;
    qint64 oursCpuUs = 0;
    qint64 idealCpuUs = 0;
    qint64 oursWakeups = 0;
    SyscallFigure oursSyscalls;
    qint64 peakRssKb = 0;
    qint64 rssKb = 0;
    int threads = 0;
    double oursRate = 0; // exchanges per second
    double idealRate = 0;
};

// fp0panel and the ideal client, each on a simulator started with `simArgs`, for `seconds`;
// then, if `countCalls`, fp0panel's system calls for up to kSyscallSeconds more.
SideBySide measureSideBySide(const Options& o, const QStringList& simArgs, int seconds,
                             bool countCalls = true);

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

ClickFigures measureClicks(const Options& o);

} // namespace bench
