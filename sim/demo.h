#pragma once

// The built-in program of --demo, and the field world around it. It is advanced lazily, to the
// moment someone looks (a frame answered, a control command), so an idle simulator sleeps.

#include "sim/memory.h"
#include "sim/wire.h"

#include <cstdint>

namespace sim {

class Demo {
public:
    static constexpr Nanos kPatternStep = 500'000'000; // the field inputs move twice a second
    static constexpr Nanos kCountStep = 250'000'000;   // R0-R7 count four times a second
    static constexpr Nanos kSecond = 1'000'000'000;    // DT0

    Demo(bool enabled, Nanos start) : enabled_(enabled), start_(start), last_(start) {}

    bool enabled() const { return enabled_; }

    // Field inputs X0-X7 walk a Johnson pattern: 00, 01, 03, ... FF, FE, FC, ... 80, 00.
    static std::uint8_t fieldPattern(std::int64_t step);
    // Outputs Y0-Y7 mirror the inputs: Yk follows X(7-k).
    static std::uint8_t outputRule(std::uint8_t inputs);

    // Runs the field world and, in RUN, the program, up to `now`. Call before the mode
    // changes so that the time before the change counts in the old mode.
    void advance(Memory& memory, Nanos now);

private:
    bool enabled_;
    Nanos start_;
    Nanos last_;
    Nanos runTime_ = 0; // time spent in RUN: the program's own clock
};

} // namespace sim
