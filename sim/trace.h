#pragma once

// The record of every frame seen and sent, with CLOCK_MONOTONIC times in microseconds.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

namespace sim {

struct TraceEntry {
    std::int64_t firstUs; // rx: arrival of the first byte; tx: write of the first byte
    std::int64_t lastUs;  // rx: arrival of the CR; tx: write of the last byte
    bool rx;
    std::string bytes;
};

// CR as \r, backslash as \\, other bytes outside printable ASCII as \xHH.
std::string escapeBytes(std::string_view bytes);

// The bytes of an escaped text again; the inverse of escapeBytes, for readers of the trace.
std::string unescapeBytes(std::string_view text);

// One trace line: "<first> <last> <rx|tx> <escaped bytes>".
std::string traceLine(const TraceEntry& entry);

class Trace {
public:
    // Oldest entries go first once this many are held, so a long run cannot eat the memory.
    static constexpr std::size_t kCapacity = 100000;

    void add(TraceEntry entry);
    void clear();
    const std::deque<TraceEntry>& entries() const { return entries_; }
    // Counted since the last clear, including entries that no longer fit.
    std::int64_t rxCount() const { return rx_; }
    std::int64_t txCount() const { return tx_; }

private:
    std::deque<TraceEntry> entries_;
    std::int64_t rx_ = 0;
    std::int64_t tx_ = 0;
};

} // namespace sim
