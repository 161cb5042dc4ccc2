#pragma once
// A completed cycle as the bridge publishes it: each value by the record's column name, in the
// record's own text (its header and row, split at their commas: no cell holds one), and the
// cycle as one JSON object. Nothing here words or reads a value of its own, so that the broker
// and the record never differ.

#include "commands/watchlist.h"
#include "history/cyclesample.h"

#include <QByteArray>
#include <QList>

namespace bridge {

class CycleValues {
public:
    explicit CycleValues(const commands::WatchList& watched = {});

    // "mode", "DT0".."DT4", "X0".."XF", "Y0".."YF", "R0".."R7", then the watched entries.
    const QList<QByteArray>& names() const { return names_; }
    // The texts of a sample, one per name (empty: not read this cycle), and its time.
    QList<QByteArray> texts(const history::CycleSample& sample, QByteArray& time) const;
    // {"time": "...", "mode": "RUN", "DT0": 12, ..., "DT200": "00FF"}: a number where the
    // value is one (a missing value null), digits of hex and binary formats and a float's nan or
    // infinity as strings.
    QByteArray json(const QByteArray& time, const QList<QByteArray>& texts) const;

private:
    enum class Kind { Text, Number, Digits };
    commands::WatchList watched_;
    QList<QByteArray> names_;
    QList<Kind> kinds_;
};

} // namespace bridge
