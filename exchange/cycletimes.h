#pragma once
// How long the last whole cycles took, from a cycle's first poll sent to the next one's: the
// trend window's status line shows their median.

#include <QElapsedTimer>
#include <deque>
#include <optional>

namespace exchange {

class CycleTimes {
public:
    // The first poll of a cycle goes out: the cycle before it ends here, if it was whole.
    void cycleStarts();
    // A poll of the cycle under way started it over: its time is not a cycle's.
    void cycleBroken() { whole_ = false; }
    // The median of the last whole cycles' durations; none before the first.
    std::optional<double> medianMs() const;

private:
    QElapsedTimer clock_; // since the cycle's first poll went out
    bool whole_ = false;
    std::deque<double> ms_;
};

} // namespace exchange
