#pragma once
// The watched registers and the record in the running program: fp0panel against fp0sim with the
// fixed cycle, with ten watched registers in two frames, and with those and the record on, side
// by side. Prints its own block of figures.

#include "bench/options.h"

namespace bench {

void measureHistory(const Options& o);

} // namespace bench
