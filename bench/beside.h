#pragma once
// Two builds of fp0panel polling at the same time, each on a simulator of its own at the default
// line. Run one after the other, two builds see different moments of a shared machine, and its
// load moves their CPU shares more than a cut of the exchange does; at once, whatever disturbs one
// disturbs both, and the round's difference is what the builds themselves make. The rounds take
// turns at which build starts first.

#include "bench/options.h"

#include <vector>

namespace bench {

struct BesideRun {
    double cpuPercent = 0;         // of a core, over the round's window
    double wakeupsPerExchange = 0; // context switches of all its threads
    double exchangesPerSecond = 0; // as its simulator saw them
};

struct BesideRound {
    BesideRun ours;   // --panel
    BesideRun theirs; // --beside
};

std::vector<BesideRound> measureBeside(const Options& o);
// The table of the rounds and their medians (report.cpp).
void reportBeside(const Options& o, const std::vector<BesideRound>& rounds);

} // namespace bench
