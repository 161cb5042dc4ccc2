#include "exchange/cycletimes.h"

#include <algorithm>
#include <vector>

namespace exchange {
namespace {
// The cycle times the median is taken over: about a minute and a half of a fixed cycle.
constexpr std::size_t kCycleTimesKept = 255;
} // namespace

void CycleTimes::cycleStarts() {
    if (whole_ && clock_.isValid()) {
        ms_.push_back(static_cast<double>(clock_.nsecsElapsed()) / 1e6);
        if (ms_.size() > kCycleTimesKept) {
            ms_.pop_front();
        }
    }
    clock_.start();
    whole_ = true;
}

std::optional<double> CycleTimes::medianMs() const {
    if (ms_.empty()) {
        return std::nullopt;
    }
    std::vector<double> sorted(ms_.begin(), ms_.end());
    const auto middle = sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2);
    std::nth_element(sorted.begin(), middle, sorted.end());
    if (sorted.size() % 2 == 1) {
        return *middle;
    }
    const double below = *std::max_element(sorted.begin(), middle);
    return (below + *middle) / 2;
}

} // namespace exchange
