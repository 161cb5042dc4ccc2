#pragma once

// The line as the PLC's serial port sees it: bytes gathered into frames, replies shaped by the
// armed fault, and the times at which reply characters go out at the line's rate, 8O1.

#include "sim/faults.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

using Nanos = std::int64_t;

Nanos monotonicNow();
inline std::int64_t toMicros(Nanos t) {
    return t / 1000;
}

// Start bit, 8 data bits, parity, stop bit.
inline constexpr int kBitsPerChar = 11;
inline constexpr int kDefaultBaud = 9600;
// The rates --baud takes.
inline constexpr std::array<int, 7> kBauds{2400, 4800, 9600, 19200, 38400, 57600, 115200};

constexpr bool isBaud(int baud) {
    for (int b : kBauds) {
        if (b == baud) {
            return true;
        }
    }
    return false;
}

// How long after the start of a transmission character `index` is on the line at `baud`.
// Computed from the start each time, so that rounding never adds up.
constexpr Nanos charOffset(std::int64_t index, int baud) {
    return index * kBitsPerChar * 1'000'000'000LL / baud;
}

struct RxFrame {
    std::string bytes; // from '%' to the CR
    Nanos first = 0;   // arrival of the '%'
    Nanos last = 0;    // arrival of the CR
};

// Gathers bytes into frames. A '%' starts a frame (dropping any unfinished one), a CR ends it;
// bytes outside a frame are line noise and dropped.
class Framer {
public:
    // Anything longer is an error anyway; this only bounds the memory a runaway frame takes.
    static constexpr std::size_t kMaxHeld = 1024;

    std::vector<RxFrame> feed(std::string_view bytes, Nanos now);
    void reset() { inFrame_ = false; }

private:
    bool inFrame_ = false;
    RxFrame current_;
};

struct Pacing {
    bool enabled = true;
    Nanos scan = 2'000'000;
    int baud = kDefaultBaud;

    Nanos charOffset(std::int64_t index) const { return sim::charOffset(index, baud); }
};

// The earliest moment the reply to `frame` may start: once the whole request could have
// arrived at the line rate (and has in fact arrived), plus one scan. Unpaced: at once.
Nanos replyFloor(const RxFrame& frame, const Pacing& pacing);

// What goes on the line for one answered frame.
struct Transmission {
    std::string bytes;
    Nanos delay = 0;     // before the first character
    Nanos gap = 0;       // added between characters
    bool hangup = false; // drop the line once the bytes are out
    // Send the same bytes again this long after they have left the line; -1: no copy.
    Nanos repeatAfter = -1;
};

// Shapes the reply (already the error reply for Fault::Error) by the fault. `seed` varies the
// garbage from frame to frame.
Transmission shape(std::string reply, const ArmedFault& fault, std::uint32_t seed);

} // namespace sim
