#pragma once
// The trend's history: every series of the cycle (DT0-DT4, the watched registers, the contacts
// X0-XF, Y0-YF, R0-R7) against time, in bounded memory, and the decimated copy a plot draws.
//
// Two tiers share one timeline. The latest kRawCapacity cycles are kept as read; every cycle also
// goes into a min/max bucket of kBucketMs, and kBucketCapacity buckets are kept (25 hours). The
// memory is therefore fixed by the number of series, whatever the cycle rate: about 140 kB a
// series when full. A view of any span asks for one min/max per pixel column, so that a redraw
// costs the columns, not the history, and a spike of one cycle is never lost to the decimation.
//
// Qt Core only; times are milliseconds since the epoch. A time earlier than the last one (the
// wall clock set back) counts as the last one, so the timeline stays ordered.

#include "commands/watchlist.h"
#include "history/cyclesample.h"

#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace history {

inline constexpr int kRawCapacity = 16384;    // cycles kept as read: 1.5 h at three a second
inline constexpr qint64 kBucketMs = 10'000;   // older cycles: min and max per 10 s
inline constexpr int kBucketCapacity = 9'000; // 25 h of buckets

// What a plot column (or a bucket, or one sample) holds for one series.
struct Column {
    qint64 minTime = 0; // when the minimum was read (a bucket: the bucket's start)
    qint64 maxTime = 0;
    qint32 min = 0;
    qint32 max = 0;
    friend bool operator==(const Column&, const Column&) = default;
};

class TrendModel {
public:
    TrendModel();

    // The names of the watched values of the samples that follow ("DT100", ...). A series of an
    // earlier list keeps its history; a new one starts empty.
    void setWatchList(const commands::WatchList& list);
    void addSample(const CycleSample& sample);
    // Whether the series is one of the fixed ones or of the watch list last set (not one that
    // only an earlier list held).
    bool isListed(int series) const;
    // Forgets everything kept; the series stay.
    void clear();

    int seriesCount() const { return static_cast<int>(names_.size()); }
    const QString& seriesName(int series) const { return names_[static_cast<size_t>(series)]; }
    int indexOf(const QString& name) const { return static_cast<int>(names_.indexOf(name)); }
    // How a series' values read: as its entry of the watch list says, signed 16-bit for the
    // fixed series and for any the list no longer holds.
    commands::WatchFormat format(int series) const { return formats_[static_cast<size_t>(series)]; }
    // Contacts (the fixed ones and watched ones) draw as step lines; the rest as values.
    bool isContact(int series) const {
        return (series >= protocol::kFixedRegisters &&
                series < protocol::kFixedRegisters + kContacts) ||
               format(series) == commands::WatchFormat::Bit;
    }

    // A column's minimum and maximum are keys: one 32-bit number per reading whose order is the
    // values' order (a float's, an unsigned pair's, a BCD word's digits), so that the decimation
    // keeps the true extremes of every format. These give what a key stands for.
    double plotValue(int series, qint32 key) const;
    QString valueText(int series, qint32 key) const;
    // The key of a reading of the format; none for what has no value to plot (a word that is not
    // BCD, a float's NaN).
    static std::optional<qint32> keyOf(commands::WatchFormat format, qint64 reading);
    static qint64 readingOfKey(commands::WatchFormat format, qint32 key);

    qint64 cycles() const { return cycles_; } // cycles ever added
    std::optional<qint64> firstTime() const;  // the oldest time still kept
    std::optional<qint64> lastTime() const;

    // One entry per pixel column of [from, to) that holds data of the series, in time order:
    // its minimum and maximum and when they were read.
    std::vector<Column> columns(int series, qint64 from, qint64 to, int count) const;
    // The points that draw columns: one for a column of a single value, else its minimum and
    // maximum in the order they were read.
    static QList<QPointF> points(const std::vector<Column>& columns);
    // The series near time t: the last sample read at or before t, or the bucket that holds t
    // where only buckets reach.
    std::optional<Column> at(int series, qint64 t) const;

    // Bytes the history holds (grows to a bound, then stays).
    std::size_t bytes() const;

private:
    static constexpr int kContacts = 40; // X0-XF, Y0-YF, R0-R7
    static constexpr qint32 kMissing = INT32_MIN;

    struct Series {
        std::vector<qint32> raw;  // by the raw ring's slots; kMissing where not read
        std::vector<qint32> lows; // by the bucket ring's slots; empty bucket: low > high
        std::vector<qint32> highs;
    };

    int addSeries(const QString& name);
    void pushCycle(qint64 t);
    void put(int series, qint32 value);
    // Ring slot of the i-th oldest entry.
    std::size_t rawSlot(qint64 i) const;
    std::size_t bucketSlot(qint64 i) const;
    qint64 rawTime(qint64 i) const { return rawTimes_[rawSlot(i)]; }
    qint64 firstRawAtOrAfter(qint64 t) const;
    // The first bucket, in time order, that ends after t (the bucket count if none does).
    qint64 firstBucketEndingAfter(qint64 t) const;

    QStringList names_;
    std::vector<commands::WatchFormat> formats_; // by series
    std::vector<Series> series_;
    std::vector<int> watchedSeries_; // series of each watched value of the samples

    std::vector<qint64> rawTimes_;
    qint64 rawHead_ = 0; // slot of the oldest raw entry once the ring is full
    std::vector<qint64> bucketStarts_;
    qint64 bucketHead_ = 0;
    qint64 cycles_ = 0;
    qint64 lastTime_ = 0;
};

} // namespace history
