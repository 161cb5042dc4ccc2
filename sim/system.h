#pragma once

// What the PLC's own system keeps up to date, program or none: the special relays a monitor
// looks at first (always on and off, the first scan, the clock pulses, the self-diagnostic error
// flag) and the scan time registers. Brought up to date lazily, like the demo, when someone
// looks.

#include "sim/memory.h"
#include "sim/wire.h"

#include <array>
#include <cstdint>

namespace sim {

namespace special {
// Bit numbers of special relays, counted from R9000 (R9010 is bit 0x10).
inline constexpr int kSelfDiagnosticError = 0x00; // R9000, its code in DT9000
inline constexpr int kAlwaysOn = 0x10;            // R9010
inline constexpr int kAlwaysOff = 0x11;           // R9011
inline constexpr int kScanPulse = 0x12;           // R9012: flips at every scan
inline constexpr int kFirstScan = 0x13;           // R9013: on in the first scan of RUN
inline constexpr int kNotFirstScan = 0x14;        // R9014: off in the first scan of RUN

struct ClockPulse {
    int bit;
    Nanos period; // on for the first half of each period, counted from the start
};
inline constexpr std::array<ClockPulse, 7> kClockPulses{{
    {0x18, 10'000'000},     // R9018: 0.01 s
    {0x19, 20'000'000},     // R9019: 0.02 s
    {0x1A, 100'000'000},    // R901A: 0.1 s
    {0x1B, 200'000'000},    // R901B: 0.2 s
    {0x1C, 1'000'000'000},  // R901C: 1 s
    {0x1D, 2'000'000'000},  // R901D: 2 s
    {0x1E, 60'000'000'000}, // R901E: 1 min
}};

// Offsets from the first special data register (DT9000, or DT90000 on a T32).
inline constexpr int kSelfDiagnosticCode = 0; // DT9000
inline constexpr int kScanTimeNow = 22;       // DT9022, in 0.1 ms
inline constexpr int kScanTimeMin = 23;       // DT9023
inline constexpr int kScanTimeMax = 24;       // DT9024
} // namespace special

class System {
public:
    // `scan`: the scan time fp0sim answers after (0 without pacing).
    System(Nanos start, Nanos scan) : start_(start), scan_(scan), runStart_(start) {}

    void advance(Memory& memory, Nanos now);

private:
    Nanos start_;
    Nanos scan_;
    Nanos runStart_;
    Nanos last_ = 0;
    int runStarts_ = 0;
};

} // namespace sim
