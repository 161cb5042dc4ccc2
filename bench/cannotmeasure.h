#pragma once
// How a run gives up: a measurement that cannot be made throws, and unwinding stops every process
// started so far.

#include <QString>

namespace bench {

struct CannotMeasure {
    QString why;
};

[[noreturn]] inline void fail(const QString& why) {
    throw CannotMeasure{why};
}

} // namespace bench
