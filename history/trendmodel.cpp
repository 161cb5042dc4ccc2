/*
 * Keeps a bounded history of samples in two rings: the newest cycles one by one, and time buckets
 * with a low and a high per series. addSample() opens the slots through pushCycle(), then put()
 * fills in what was read. The times and the series share slot numbers, so their vectors must grow
 * and wrap together. Readings are stored as qint32 keys that sort as the values do, and
 * readingOfKey() leads back to the reading. Queries rely on times that never fall; they use the
 * raw ring where it reaches and the buckets before that.
 */
#include "history/trendmodel.h"

#include "numtext/valuetext.h"

#include <algorithm>
#include <limits>

namespace history {

namespace {

// An empty bucket has its low above its high, which is how columns() and at() recognise it. The
// first value put, say 5, wins both comparisons and makes both 5.
constexpr qint32 kEmptyLow = std::numeric_limits<qint32>::max();
constexpr qint32 kEmptyHigh = std::numeric_limits<qint32>::min();

void widen(Column& c, bool& has, qint64 t, qint32 low, qint32 high) {
    if (!has) {
        c = {t, t, low, high};
        has = true;
        return;
    }
    // Strict comparisons keep the earliest time at which an extreme was reached; points() orders
    // its two points by these times.
    if (low < c.min) {
        c.min = low;
        c.minTime = t;
    }
    if (high > c.max) {
        c.max = high;
        c.maxTime = t;
    }
}

} // namespace

TrendModel::TrendModel() {
    rawTimes_.reserve(kRawCapacity);
    bucketStarts_.reserve(kBucketCapacity);
    // The order fixes the series numbers: the registers, then X, Y and R. addSample() and
    // isListed() count on it, so a new kind of series cannot go in between.
    for (int i = 0; i < protocol::kFixedRegisters; ++i) {
        addSeries(QStringLiteral("DT%1").arg(i));
    }
    for (const char16_t type : {u'X', u'Y'}) {
        for (int i = 0; i < 16; ++i) {
            addSeries(QChar(type) + QString::number(i, 16).toUpper());
        }
    }
    for (int i = 0; i < 8; ++i) {
        addSeries(QStringLiteral("R%1").arg(i));
    }
}

int TrendModel::addSeries(const QString& name) {
    Series s;
    s.raw.reserve(kRawCapacity);
    s.lows.reserve(kBucketCapacity);
    s.highs.reserve(kBucketCapacity);
    // A series added late is filled up to the slots already in use, so that its slots match
    // rawTimes_ and bucketStarts_; its past reads as not read.
    s.raw.assign(rawTimes_.size(), kMissing);
    s.lows.assign(bucketStarts_.size(), kEmptyLow);
    s.highs.assign(bucketStarts_.size(), kEmptyHigh);
    series_.push_back(std::move(s));
    names_.append(name);
    formats_.push_back(commands::WatchFormat::Signed16);
    return seriesCount() - 1;
}

// Series are added but never removed here: one whose entry has left the list keeps its number and
// data, and isListed() tells it apart.
void TrendModel::setWatchList(const commands::WatchList& list) {
    watchedSeries_.clear();
    formats_.assign(formats_.size(), commands::WatchFormat::Signed16);
    for (const commands::WatchEntry& e : list) {
        QString name = e.name();
        // DT0-DT4 watched as signed decimal are the fixed series; in another format, their own.
        if (const int fixed = indexOf(name); fixed >= 0 && fixed < protocol::kFixedRegisters &&
                                             e.format != commands::WatchFormat::Signed16) {
            // The text with the format, such as DT0:h, gives the entry a series apart from the
            // fixed DT0. A plain signed DT0 shares the fixed one, where addSample() puts the
            // watched value last.
            name = commands::watchListText({e});
        }
        int index = indexOf(name);
        if (index < 0) {
            index = addSeries(name);
        }
        // One number per entry, in list order, even for a shared series: addSample() pairs
        // sample.watched[i] with watchedSeries_[i].
        watchedSeries_.push_back(index);
        formats_[static_cast<size_t>(index)] = e.format;
    }
}

bool TrendModel::isListed(int series) const {
    return series < protocol::kFixedRegisters + kContacts ||
           std::find(watchedSeries_.begin(), watchedSeries_.end(), series) != watchedSeries_.end();
}

// Drops the data but keeps the series, their names, their formats and the watch list. The heads
// must return to 0, because a ring that fills again has its oldest item in slot 0.
void TrendModel::clear() {
    rawTimes_.clear();
    bucketStarts_.clear();
    rawHead_ = bucketHead_ = 0;
    cycles_ = 0;
    lastTime_ = 0;
    for (Series& s : series_) {
        s.raw.clear();
        s.lows.clear();
        s.highs.clear();
    }
}

// Turns an age order, 0 being the oldest, into a slot. Once the ring is full the oldest sits at
// rawHead_: with the head at 3, item 0 is in slot 3 and the newest in slot 2.
std::size_t TrendModel::rawSlot(qint64 i) const {
    const auto n = static_cast<qint64>(rawTimes_.size());
    return static_cast<std::size_t>(n < kRawCapacity ? i : (rawHead_ + i) % kRawCapacity);
}

std::size_t TrendModel::bucketSlot(qint64 i) const {
    const auto n = static_cast<qint64>(bucketStarts_.size());
    return static_cast<std::size_t>(n < kBucketCapacity ? i : (bucketHead_ + i) % kBucketCapacity);
}

void TrendModel::pushCycle(qint64 t) {
    if (rawTimes_.size() < kRawCapacity) {
        rawTimes_.push_back(t);
        for (Series& s : series_) {
            s.raw.push_back(kMissing);
        }
    } else {
        // The ring is full, so the oldest cycle is overwritten. Its value goes from each series
        // too; otherwise a register not read now would show a value from long ago.
        const auto slot = static_cast<std::size_t>(rawHead_);
        rawTimes_[slot] = t;
        for (Series& s : series_) {
            s.raw[slot] = kMissing;
        }
        rawHead_ = (rawHead_ + 1) % kRawCapacity;
    }
    // Rounds down for times before 1970 as well. With buckets of 1000 ms, t = -1 gives a remainder
    // of 999 and a start of -1000, where a plain t - t % 1000 would give 0.
    const qint64 start = t - (t % kBucketMs + kBucketMs) % kBucketMs;
    // Comparing with the newest bucket is enough, as times never fall. A pause in the cycles
    // leaves no empty buckets behind.
    if (!bucketStarts_.empty() &&
        bucketStarts_[bucketSlot(qint64(bucketStarts_.size()) - 1)] == start) {
        return;
    }
    if (bucketStarts_.size() < kBucketCapacity) {
        bucketStarts_.push_back(start);
        for (Series& s : series_) {
            s.lows.push_back(kEmptyLow);
            s.highs.push_back(kEmptyHigh);
        }
    } else {
        const auto slot = static_cast<std::size_t>(bucketHead_);
        bucketStarts_[slot] = start;
        for (Series& s : series_) {
            s.lows[slot] = kEmptyLow;
            s.highs[slot] = kEmptyHigh;
        }
        bucketHead_ = (bucketHead_ + 1) % kBucketCapacity;
    }
}

// Writes into the newest cycle and the newest bucket, so pushCycle() must have run first.
void TrendModel::put(int series, qint32 value) {
    Series& s = series_[static_cast<std::size_t>(series)];
    // The one value the raw tier cannot hold (its mark of "not read") reads as its neighbour.
    value = std::max(value, kMissing + 1);
    s.raw[rawSlot(qint64(rawTimes_.size()) - 1)] = value;
    const std::size_t b = bucketSlot(qint64(bucketStarts_.size()) - 1);
    s.lows[b] = std::min(s.lows[b], value);
    s.highs[b] = std::max(s.highs[b], value);
}

void TrendModel::addSample(const CycleSample& sample) {
    qint64 t = sample.time.toMSecsSinceEpoch();
    if (cycles_ > 0) {
        // A clock set back must not break the order the binary searches need: after 5000, a sample
        // at 4000 is stored at 5000. The first sample is taken as it comes, even if negative.
        t = std::max(t, lastTime_);
    }
    lastTime_ = t;
    ++cycles_;
    pushCycle(t);
    if (sample.dt) {
        for (int i = 0; i < protocol::kFixedRegisters; ++i) {
            put(i, (*sample.dt)[static_cast<std::size_t>(i)]);
        }
    }
    // Bit i of the word goes to series first + i, so a Y word of 0x0002 puts 1 into Y1 and 0 into
    // the other fifteen. A poll not answered leaves the slots marked as missing.
    const auto bits = [this](std::optional<quint16> word, int first, int count) {
        if (word) {
            for (int i = 0; i < count; ++i) {
                put(first + i, (*word >> i) & 1);
            }
        }
    };
    bits(sample.x, protocol::kFixedRegisters, 16);
    bits(sample.y, protocol::kFixedRegisters + 16, 16);
    bits(sample.r, protocol::kFixedRegisters + 32, 8);
    for (std::size_t i = 0; i < sample.watched.size() && i < watchedSeries_.size(); ++i) {
        if (const std::optional<qint64> v = sample.watched[i]) {
            const int series = watchedSeries_[i];
            // A reading without a key, such as a NaN, leaves the same gap as one not read.
            if (const std::optional<qint32> key = keyOf(format(series), *v)) {
                put(series, *key);
            }
        }
    }
}

std::optional<qint64> TrendModel::firstTime() const {
    if (rawTimes_.empty()) {
        return std::nullopt;
    }
    // A bucket's start can lie before its first cycle: with 1000 ms buckets, a first cycle at
    // 12345 gives 12000.
    return std::min(rawTime(0), bucketStarts_[bucketSlot(0)]);
}

std::optional<qint64> TrendModel::lastTime() const {
    if (rawTimes_.empty()) {
        return std::nullopt;
    }
    return lastTime_;
}

// Among equal times this finds the first; it returns the number of cycles when all are earlier
// than t.
qint64 TrendModel::firstRawAtOrAfter(qint64 t) const {
    qint64 lo = 0;
    qint64 hi = static_cast<qint64>(rawTimes_.size());
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (rawTime(mid) < t) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// A bucket covers its start but not its end: one of 1000 ms starting at 1000 is already over at t
// = 2000.
qint64 TrendModel::firstBucketEndingAfter(qint64 t) const {
    // The buckets' starts rise with their order, a bucket apart at least.
    qint64 lo = 0;
    qint64 hi = static_cast<qint64>(bucketStarts_.size());
    while (lo < hi) {
        const qint64 mid = lo + (hi - lo) / 2;
        if (bucketStarts_[bucketSlot(mid)] + kBucketMs <= t) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    return lo;
}

// Divides the half-open range from..to into count equal parts and gives the extremes of each as
// keys. Parts without a value are left out, so the position in the result is not the part's
// number.
std::vector<Column> TrendModel::columns(int series, qint64 from, qint64 to, int count) const {
    std::vector<Column> out;
    if (count <= 0 || to <= from || series < 0 || series >= seriesCount() || rawTimes_.empty()) {
        return out;
    }
    const Series& s = series_[static_cast<std::size_t>(series)];
    std::vector<Column> acc(static_cast<std::size_t>(count));
    std::vector<bool> has(static_cast<std::size_t>(count), false);
    const qint64 span = to - from;
    // From 0 to 1000 in 10 columns, t = 250 falls in column 2.
    const auto columnOf = [&](qint64 t) {
        return static_cast<std::size_t>(
            std::clamp<qint64>((t - from) * count / span, 0, count - 1));
    };
    const auto rawCount = static_cast<qint64>(rawTimes_.size());
    const qint64 rawFrom = rawTime(0);
    // Cycles older than the raw ring live on in their buckets only.
    if (cycles_ > rawCount) {
        const auto buckets = static_cast<qint64>(bucketStarts_.size());
        for (qint64 i = firstBucketEndingAfter(from); i < buckets; ++i) {
            const std::size_t slot = bucketSlot(i);
            const qint64 start = bucketStarts_[slot];
            // The bucket in which the raw ring begins starts before rawFrom and is still used,
            // since some of its cycles may be gone from the ring; the rest are read again below.
            if (start >= rawFrom || start >= to) {
                break;
            }
            if (start + kBucketMs <= from || s.lows[slot] > s.highs[slot]) {
                continue;
            }
            // A bucket that began before the range is drawn at its left edge. Both extremes get
            // this one time, as the bucket does not keep when they occurred.
            const qint64 t = std::max(start, from);
            const std::size_t c = columnOf(t);
            // An element of vector<bool> cannot bind to the bool& that widen() takes, hence the
            // copy out and back.
            bool h = has[c];
            widen(acc[c], h, t, s.lows[slot], s.highs[slot]);
            has[c] = h;
        }
    }
    for (qint64 i = firstRawAtOrAfter(from); i < rawCount; ++i) {
        const std::size_t slot = rawSlot(i);
        const qint64 t = rawTimes_[slot];
        if (t >= to) {
            break;
        }
        const qint32 v = s.raw[slot];
        if (v == kMissing) {
            continue;
        }
        const std::size_t c = columnOf(t);
        bool h = has[c];
        widen(acc[c], h, t, v, v);
        has[c] = h;
    }
    for (std::size_t c = 0; c < acc.size(); ++c) {
        if (has[c]) {
            out.push_back(acc[c]);
        }
    }
    return out;
}

// The order must be kept for each format, because lows and highs are compared as keys alone. A
// change here needs its inverse in readingOfKey().
std::optional<qint32> TrendModel::keyOf(commands::WatchFormat format, qint64 reading) {
    using F = commands::WatchFormat;
    switch (format) {
    case F::Bcd16: {
        const std::optional<double> digits = numtext::readingNumber(format, reading);
        if (!digits) {
            return std::nullopt;
        }
        // The decimal number the digits spell is the key: 0x0123 becomes 123.
        return static_cast<qint32>(*digits);
    }
    case F::Unsigned32:
    case F::Hex32: // 0..2^32-1 shifted into the signed range, order kept
        return static_cast<qint32>(reading - (qint64(1) << 31));
    case F::Float32: {
        const auto bits = static_cast<quint32>(reading);
        if ((bits & 0x7F800000) == 0x7F800000) {
            return std::nullopt; // NaN and the infinities: no place on an axis
        }
        // Sign and magnitude to two's complement: -0 lies just below +0.
        const qint64 magnitude = bits & 0x7FFFFFFF;
        // 1.0 (0x3F800000) gives 1065353216 and -1.0 gives -1065353217; the larger a negative
        // number's magnitude, the lower its key.
        return static_cast<qint32>((bits & 0x80000000) ? -magnitude - 1 : magnitude);
    }
    case F::Signed16:
    case F::Unsigned16:
    case F::Hex16:
    case F::Binary16:
    case F::Signed32:
    case F::Bit:
        break;
    }
    // A column read back from a record as Signed16 may hold up to 4294967295; a reading of
    // 3000000000 is kept as 2147483647.
    return static_cast<qint32>(std::clamp<qint64>(reading, std::numeric_limits<qint32>::min(),
                                                  std::numeric_limits<qint32>::max()));
}

qint64 TrendModel::readingOfKey(commands::WatchFormat format, qint32 key) {
    using F = commands::WatchFormat;
    switch (format) {
    case F::Bcd16: { // the digits back into the word's nibbles
        qint64 word = 0;
        // Key 123 gives 3, then 2 shifted by 4 and 1 shifted by 8: 0x0123.
        for (int shift = 0, rest = key; shift < 16; shift += 4, rest /= 10) {
            word |= qint64(rest % 10) << shift;
        }
        return word;
    }
    case F::Unsigned32:
    case F::Hex32:
        return qint64(key) + (qint64(1) << 31);
    case F::Float32:
        // Undoes the step in keyOf(): key -1 becomes 0x80000000, which is -0.
        return key >= 0 ? qint64(key) : (qint64(0x80000000) | (-qint64(key) - 1));
    case F::Signed16:
    case F::Unsigned16:
    case F::Hex16:
    case F::Binary16:
    case F::Signed32:
    case F::Bit:
        break;
    }
    return key;
}

// Keys are not to scale for each format (a float's key is its bit pattern), so the number goes
// through the reading. One that has no number plots as 0.
double TrendModel::plotValue(int series, qint32 key) const {
    const commands::WatchFormat f = format(series);
    return numtext::readingNumber(f, readingOfKey(f, key)).value_or(0.0);
}

QString TrendModel::valueText(int series, qint32 key) const {
    const commands::WatchFormat f = format(series);
    return commands::watchedValueText(f, readingOfKey(f, key));
}

QList<QPointF> TrendModel::points(const std::vector<Column>& columns) {
    QList<QPointF> out;
    out.reserve(static_cast<qsizetype>(columns.size()) * 2);
    for (const Column& c : columns) {
        const QPointF low(double(c.minTime), c.min);
        const QPointF high(double(c.maxTime), c.max);
        if (c.min == c.max) {
            // A flat column needs one point. Otherwise the extremes go in time order, so that the
            // line does not run backwards; at equal times, as from a bucket, it rises from low to
            // high.
            out.append(low);
        } else if (c.minTime <= c.maxTime) {
            out.append(low);
            out.append(high);
        } else {
            out.append(high);
            out.append(low);
        }
    }
    return out;
}

std::optional<Column> TrendModel::at(int series, qint64 t) const {
    if (series < 0 || series >= seriesCount() || rawTimes_.empty()) {
        return std::nullopt;
    }
    const Series& s = series_[static_cast<std::size_t>(series)];
    const auto rawCount = static_cast<qint64>(rawTimes_.size());
    // Equal counts mean the ring has dropped nothing, so a time before its first cycle has no
    // value and the buckets need not be asked.
    if (t >= rawTime(0) || cycles_ == rawCount) {
        // The last cycle at or before t, and the latest of several at the same time. It stands
        // however long ago it was, but if the series was not read in it, no older value is sought.
        const qint64 i = firstRawAtOrAfter(t + 1) - 1;
        if (i < 0) {
            return std::nullopt;
        }
        const std::size_t slot = rawSlot(i);
        const qint32 v = s.raw[slot];
        if (v == kMissing) {
            return std::nullopt;
        }
        return Column{rawTimes_[slot], rawTimes_[slot], v, v};
    }
    // The one bucket that can hold t: the first that ends after it.
    if (const qint64 i = firstBucketEndingAfter(t); i < static_cast<qint64>(bucketStarts_.size())) {
        const std::size_t slot = bucketSlot(i);
        const qint64 start = bucketStarts_[slot];
        // A t before the start lies in a pause between buckets, where nothing is known.
        if (t >= start) {
            if (s.lows[slot] > s.highs[slot]) {
                return std::nullopt;
            }
            return Column{start, start, s.lows[slot], s.highs[slot]};
        }
    }
    return std::nullopt;
}

// Counts capacities rather than sizes, since the rings are reserved in full when a series is
// added. Names, formats and the watched numbers are left out.
std::size_t TrendModel::bytes() const {
    std::size_t n = rawTimes_.capacity() * sizeof(qint64) +
                    bucketStarts_.capacity() * sizeof(qint64) + series_.capacity() * sizeof(Series);
    for (const Series& s : series_) {
        n += (s.raw.capacity() + s.lows.capacity() + s.highs.capacity()) * sizeof(qint32);
    }
    return n;
}

} // namespace history
