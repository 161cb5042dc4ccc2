#pragma once

#include <QtGlobal>

#include <ctime>

// CLOCK_MONOTONIC in microseconds: the clock fp0sim stamps its trace with.
inline qint64 monotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}
