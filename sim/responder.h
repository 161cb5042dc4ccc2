#pragma once

// MEWTOCOL-COM as the PLC answers it: one frame in, one reply out. No I/O and no state beyond
// the Memory passed in, so it can be fed anything.

#include "sim/memory.h"

#include <cstddef>
#include <string>
#include <string_view>

namespace sim {

namespace errc {
inline constexpr int kCheck = 40;        // check code does not match
inline constexpr int kFormat = 41;       // layout, length or missing '#'
inline constexpr int kNotSupported = 42; // unknown command or area code
inline constexpr int kParameter = 60;    // a parameter that cannot be used
inline constexpr int kData = 61;         // not a digit, start after end, address out of range
} // namespace errc

// Longest frame, command or reply, including its CR.
inline constexpr std::size_t kMaxFrame = 118;

struct ResponderOptions {
    int station = 1; // 1..99
};

// The two upper-case hex digits of the XOR of all bytes of `text`.
std::string checkCode(std::string_view text);

// `%` + station + `!` + code + check code + CR.
std::string errorReply(int station, int code);

// True when the frame's station field names this station or is "EE".
bool addressedTo(std::string_view frame, int station);

// `frame` runs from '%' to the CR (the CR may be left off). Returns the complete reply with its
// CR, or an empty string when the frame gets no answer (another station, or no frame at all).
std::string respond(std::string_view frame, Memory& memory, const ResponderOptions& options = {});

} // namespace sim
