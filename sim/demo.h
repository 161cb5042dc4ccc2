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
    // T0, a 0.1 s timer: EV0 counts down from SV0; at 0 the contact T0 is on for a second,
    // then the timer starts again from SV0.
    static constexpr int kTimer = 0;
    static constexpr std::uint16_t kTimerSet = 30;
    static constexpr Nanos kTimerTick = 100'000'000;
    static constexpr int kTimerHoldTicks = 10;
    // C100 counts the rising edges of X0 down from SV100; at 0 the contact C100 turns on, and
    // the next edge resets it to SV100.
    static constexpr int kCounter = 100;
    static constexpr std::uint16_t kCounterSet = 4;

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
    void start(Memory& memory);
    void tickTimer(Memory& memory);
    void countEdge(Memory& memory);

    bool enabled_;
    bool started_ = false;
    int holdTicks_ = 0; // how much longer T0 stays on
    Nanos start_;
    Nanos last_;
    Nanos runTime_ = 0; // time spent in RUN: the program's own clock
};

} // namespace sim
