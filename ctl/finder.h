#pragma once
// find: which rate and station a PLC on the port answers at (exchange/finder.h has how), printed
// as station, rate and model, in words or JSON.
#include "ctl/cli.h"

namespace ctl {

class Finder {
public:
    explicit Finder(const Invocation& invocation);
    // Returns the exit status; prints what it found.
    int run();

private:
    Invocation in_;
};

} // namespace ctl
