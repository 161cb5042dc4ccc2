#pragma once
// The figures that a frame trace gives: exchanges, poll cycles with their floor, and the gaps
// between a reply and the next frame.

#include "support/simprocess.h"

#include <vector>

namespace bench {

// 11 bits a character at 9600 baud.
inline constexpr double kCharMs = 11.0 * 1000.0 / 9600.0;

struct Exchange {
    sim::TraceRecord request;
    bool answered = false;
    sim::TraceRecord reply;
};

// Each frame received, with the reply sent after it (if one was, before the next frame came).
std::vector<Exchange> exchangesIn(const QList<sim::TraceRecord>& trace);

struct CycleFigures {
    std::vector<double> periodMs; // from one first poll's first character to the next one's
    std::vector<double> floorMs;  // the line time of the cycle's characters plus its scans
    std::vector<double> gapMs;    // a reply's last character to the next frame's first
};

// `firstPoll` is the frame that opens the cycle; only cycles of `polls` answered exchanges count.
// The floor counts each character as `charMs` (the line's rate).
CycleFigures pollCycles(const std::vector<Exchange>& exchanges, const QByteArray& firstPoll,
                        int polls, double scanMs, double charMs = kCharMs);

// Exchanges per second over the trace: frames received, first to last.
double exchangeRate(const std::vector<Exchange>& exchanges);

} // namespace bench
