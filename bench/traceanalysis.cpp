/*
 * Turns a trace of single frames into timing figures. exchangesIn() pairs requests with replies,
 * and the other two functions work on those pairs. The trace must be in time order; its
 * microseconds become milliseconds or a rate.
 */
#include "bench/traceanalysis.h"

namespace bench {

// Only the first reply after a request counts; one that comes before any request is dropped.
std::vector<Exchange> exchangesIn(const QList<sim::TraceRecord>& trace) {
    std::vector<Exchange> out;
    for (const sim::TraceRecord& f : trace) {
        if (f.rx) {
            out.push_back({f, false, {}});
        } else if (!out.empty() && !out.back().answered) {
            out.back().answered = true;
            out.back().reply = f;
        }
    }
    return out;
}

CycleFigures pollCycles(const std::vector<Exchange>& exchanges, const QByteArray& firstPoll,
                        int polls, double scanMs, double charMs) {
    CycleFigures c;
    for (std::size_t i = 0; i + 1 < exchanges.size(); ++i) {
        if (exchanges[i].answered) {
            c.gapMs.push_back(double(exchanges[i + 1].request.firstUs - exchanges[i].reply.lastUs) /
                              1000.0);
        }
    }
    std::size_t start = exchanges.size();
    for (std::size_t i = 0; i < exchanges.size(); ++i) {
        if (exchanges[i].request.text != firstPoll) {
            continue;
        }
        // Exactly the expected number of exchanges must lie between two first polls. With polls at
        // 4 and first polls at 0, 4 and 9, only 0 to 4 counts.
        if (start < i && i - start == static_cast<std::size_t>(polls)) {
            bool whole = true;
            double floor = 0;
            for (std::size_t k = start; k < i; ++k) {
                whole = whole && exchanges[k].answered;
                floor += double(exchanges[k].request.text.size() + exchanges[k].reply.text.size()) *
                             charMs +
                         scanMs;
            }
            if (whole) {
                c.periodMs.push_back(
                    double(exchanges[i].request.firstUs - exchanges[start].request.firstUs) /
                    1000.0);
                c.floorMs.push_back(floor);
            }
        }
        start = i;
    }
    return c;
}

double exchangeRate(const std::vector<Exchange>& exchanges) {
    if (exchanges.size() < 2) {
        return 0;
    }
    const double seconds =
        double(exchanges.back().request.firstUs - exchanges.front().request.firstUs) / 1e6;
    // Requests are one more than the intervals between them: 11 over 2 s are 5 per second.
    return seconds > 0 ? double(exchanges.size() - 1) / seconds : 0;
}

} // namespace bench
