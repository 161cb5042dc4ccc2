#pragma once

// Writes to plain descriptors, shared by the simulator and its control server.

#include <string_view>

namespace sim {

// Writes all of `bytes`, retrying after signals. False on any other error.
bool writeAll(int fd, std::string_view bytes);

// One diagnostic line on stderr: "fp0sim: <text>".
void note(std::string_view text);

} // namespace sim
