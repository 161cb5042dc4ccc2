#pragma once
// What one completed poll cycle read, as plain values: the record writes it as a row, the trend
// keeps it. A poll of the cycle that was not answered leaves its field empty, never the value of
// an earlier cycle.

#include "protocol/builders.h"

#include <QDateTime>
#include <array>
#include <optional>
#include <vector>

namespace history {

struct CycleSample {
    QDateTime time;          // when the cycle completed, in the zone to write
    std::optional<bool> run; // the status poll: RUN (true) or PROG
    std::optional<std::array<qint16, protocol::kFixedRegisters>> dt; // DT0..DT4
    std::optional<quint16> x;                                        // X0..XF, bit n is Xn
    std::optional<quint16> y;                                        // Y0..YF
    std::optional<quint8> r;                                         // R0..R7
    // One per entry of the watch list, in its order and format (commands::watchedValues).
    std::vector<std::optional<qint64>> watched;
};

} // namespace history
