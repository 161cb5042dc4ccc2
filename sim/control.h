#pragma once

// The control channel: one text line in, one reply out. Replies start with "ok" or "err"; a
// reply of several lines starts with "ok+" and ends with a line holding only ".".

#include "sim/demo.h"
#include "sim/faults.h"
#include "sim/memory.h"
#include "sim/system.h"
#include "sim/trace.h"
#include "sim/wire.h"

#include <string>
#include <string_view>

namespace sim {

// Everything the control channel can see and change.
struct SimState {
    // `scan`: the scan time the replies wait for, which the scan time registers show.
    explicit SimState(Model model = Model::C16, bool withDemo = false, Nanos start = 0,
                      Nanos scan = 0)
        : memory(model), demo(withDemo, start), system(start, scan) {}

    // The program and the system up to `now`, before a frame is answered or a command runs.
    void advance(Nanos now) {
        demo.advance(memory, now);
        system.advance(memory, now);
    }

    Memory memory;
    Demo demo;
    System system;
    Trace trace;
    ArmedFault fault;
    std::string ptyPath; // or tcp://HOST:PORT
    int hangups = 0;
    int connections = 0; // TCP clients taken so far
};

inline constexpr std::string_view kMultiLineMark = "ok+";
inline constexpr std::string_view kEndOfReply = ".";

// Returns the reply, each line ending in '\n'. A blank line is a bad command like any other.
std::string executeControl(std::string_view line, SimState& state, Nanos now);

} // namespace sim
