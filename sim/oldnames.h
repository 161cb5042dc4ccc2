#pragma once

// The names that code outside sim/ still uses from before sim's renames, so that every target
// builds until that code has been carried over. The rename script that does it deletes this
// header and its includes; nothing new may use these.

#include <string>

namespace sim {
class SimProcess;
struct TraceRecord;
int openClientEnd(const std::string& path, std::string& error);
} // namespace sim

using SimProcess = sim::SimProcess;
using TraceEntry = sim::TraceRecord;

namespace fp0sim {
inline int OpenClientEnd(const std::string& path, std::string& error) {
    return sim::openClientEnd(path, error);
}
} // namespace fp0sim
