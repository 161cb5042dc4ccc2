#pragma once

#include <QtGlobal>

#include <ctime>

namespace bench {

// CLOCK_MONOTONIC in microseconds: the clock of fp0sim's trace.
inline qint64 monotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

} // namespace bench
