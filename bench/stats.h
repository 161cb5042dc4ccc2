#pragma once
// Order statistics of a set of measurements.

#include <algorithm>
#include <cmath>
#include <vector>

namespace bench {

struct Summary {
    int n = 0;
    double median = 0;
    double p95 = 0;
    double max = 0;
};

// p95 by nearest rank: the smallest value that at least 95 % of the values do not exceed.
inline Summary summarize(std::vector<double> values) {
    Summary s;
    if (values.empty()) {
        return s;
    }
    std::sort(values.begin(), values.end());
    const auto n = values.size();
    s.n = static_cast<int>(n);
    s.median = n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    const auto rank = static_cast<std::size_t>(std::ceil(0.95 * static_cast<double>(n)));
    s.p95 = values[std::max<std::size_t>(rank, 1) - 1];
    s.max = values.back();
    return s;
}

} // namespace bench
