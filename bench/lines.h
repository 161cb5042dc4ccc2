#pragma once
// The lines beyond the default one: fp0panel at other rates and gaps, over a pty and over TCP
// loopback, each cycle against the wire-and-PLC optimum; and how soon a TCP line is taken up
// again once its listener is back.

#include "bench/options.h"
#include "bench/syscalls.h"
#include "bench/traceanalysis.h"

#include <QString>

#include <vector>

namespace bench {

struct LineRow {
    bool tcp = false;
    int baud = 9600;
    int gapMs = 10;
    CycleFigures cycles; // floorMs: the optimum, every character at this rate plus the scans
    CycleFigures ideal;  // the ideal client's, on a simulator of its own beside it
    double seconds = 0;
    qint64 cpuUs = 0;
    qint64 wakeups = 0; // fp0panel's context switches, voluntary and not
    SyscallFigure syscalls;
    double rate = 0; // exchanges per second
};

// The rows of this run: every rate, gap and transport; the short run only 115200 with gap 0,
// and --cpu-only that over a pty.
std::vector<LineRow> measureLines(const Options& o);

struct TakeUpFigures {
    std::vector<double> ms;  // fp0sim started again on the port -> its first frame from fp0panel
    std::vector<int> downMs; // how long nothing listened before it
};

TakeUpFigures measureTakeUp(const Options& o);

} // namespace bench
