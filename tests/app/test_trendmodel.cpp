// The trend's history: decimation against a brute-force reference, spikes kept whatever the
// span, the memory bound after a day of cycles, and the series a sample feeds.

#include "history/trendmodel.h"

#include <QRandomGenerator>
#include <QTest>
#include <QTimeZone>

using history::Column;
using history::TrendModel;

namespace {

constexpr qint64 kStart = 1'798'000'000'000; // December 2026, in ms since the epoch
constexpr qint64 kCycleMs = 333;             // three cycles a second
constexpr qint64 kHour = 3'600'000;

history::CycleSample sampleAt(qint64 t, qint16 dt0) {
    history::CycleSample s;
    s.time = QDateTime::fromMSecsSinceEpoch(t, QTimeZone::utc());
    s.dt = {{dt0, 0, 0, 0, 0}};
    return s;
}

struct Fed {
    qint64 t;
    qint32 v;
};

// The reference: min and max of the samples that fall in each column, by the same column rule.
std::vector<history::Column> bruteForce(const std::vector<Fed>& fed, qint64 from, qint64 to,
                                        int count) {
    std::vector<std::optional<history::Column>> cols(static_cast<size_t>(count));
    for (const Fed& f : fed) {
        if (f.t < from || f.t >= to) {
            continue;
        }
        auto& c = cols[static_cast<size_t>((f.t - from) * count / (to - from))];
        if (!c) {
            c = history::Column{f.t, f.t, f.v, f.v};
            continue;
        }
        if (f.v < c->min) {
            c->min = f.v;
            c->minTime = f.t;
        }
        if (f.v > c->max) {
            c->max = f.v;
            c->maxTime = f.t;
        }
    }
    std::vector<history::Column> out;
    for (const auto& c : cols) {
        if (c) {
            out.push_back(*c);
        }
    }
    return out;
}

} // namespace

class TestTrendModel : public QObject {
    Q_OBJECT
private slots:
    void decimationMatchesEverySample_data();
    void decimationMatchesEverySample();
    void spikesKeptInOldHistory();
    void boundAfterADay();
    void missingPollsLeaveGaps();
    void seriesOfASample();
    void watchedSeries();
    void clockSetBackKeepsOrder();
    void pointsInTheOrderRead();
};

void TestTrendModel::decimationMatchesEverySample_data() {
    QTest::addColumn<qint64>("from");
    QTest::addColumn<qint64>("to");
    QTest::addColumn<int>("columns");
    const qint64 end = kStart + 10'000 * kCycleMs;
    QTest::newRow("all, 800 columns") << kStart << end << 800;
    QTest::newRow("all, 1 column") << kStart << end << 1;
    QTest::newRow("more columns than samples") << kStart + 5000 << kStart + 9000 << 1000;
    QTest::newRow("the last minute, 640 columns") << end - 60'000 << end << 640;
    QTest::newRow("a span reaching past both ends") << kStart - kHour << end + kHour << 333;
    QTest::newRow("nothing in it") << end + 1000 << end + 2000 << 100;
}

// Within the raw span the columns are exactly the reference's: every column's min and max, and
// when they were read.
void TestTrendModel::decimationMatchesEverySample() {
    QFETCH(qint64, from);
    QFETCH(qint64, to);
    QFETCH(int, columns);
    history::TrendModel model;
    std::vector<Fed> fed;
    QRandomGenerator rng(19);
    for (int i = 0; i < 10'000; ++i) {
        const qint64 t = kStart + i * kCycleMs;
        auto v = static_cast<qint16>(rng.bounded(-100, 100));
        if (i % 997 == 0) {
            v = static_cast<qint16>(i % 2 ? 32767 : -32768); // one-cycle spikes
        }
        model.addSample(sampleAt(t, v));
        fed.push_back({t, v});
    }
    const std::vector<history::Column> got = model.columns(model.indexOf("DT0"), from, to, columns);
    QCOMPARE(got, bruteForce(fed, from, to, columns));
}

// A day at three cycles a second: the raw tier holds the last 1.5 hours, the rest lives in
// buckets. One-cycle spikes at any age still show in every view that spans them.
void TestTrendModel::spikesKeptInOldHistory() {
    history::TrendModel model;
    const qint64 cycles = 24 * kHour / kCycleMs;
    const qint64 spikeHigh = 1000;           // early in the day: long out of the raw tier
    const qint64 spikeLow = cycles / 2;      // mid-day
    const qint64 spikeRecent = cycles - 100; // in the raw tier
    for (qint64 i = 0; i < cycles; ++i) {
        qint16 v = 5;
        if (i == spikeHigh || i == spikeRecent) {
            v = 30000;
        } else if (i == spikeLow) {
            v = -30000;
        }
        model.addSample(sampleAt(kStart + i * kCycleMs, v));
    }
    const int dt0 = model.indexOf("DT0");
    const qint64 end = kStart + cycles * kCycleMs;
    QCOMPARE(model.firstTime(), kStart);
    for (const int columns : {1, 97, 800, 4000}) {
        const std::vector<history::Column> all = model.columns(dt0, kStart, end, columns);
        const auto highest = std::max_element(all.begin(), all.end(),
                                              [](auto& a, auto& b) { return a.max < b.max; });
        const auto lowest = std::min_element(all.begin(), all.end(),
                                             [](auto& a, auto& b) { return a.min < b.min; });
        QCOMPARE(highest->max, 30000);
        QCOMPARE(lowest->min, -30000);
        // Each spike in the column of its own time (a bucket counts from its start).
        const auto columnOf = [&](qint64 t) { return (t - kStart) * columns / (end - kStart); };
        const qint64 lowAt = kStart + spikeLow * kCycleMs;
        QCOMPARE(columnOf(lowest->minTime), columnOf(lowAt - lowAt % history::kBucketMs));
        int highs = 0;
        for (const history::Column& c : all) {
            highs += c.max == 30000 ? 1 : 0;
        }
        QCOMPARE(highs, columns == 1 ? 1 : 2);
    }
    // An hour's view of the early morning, from buckets: the spike is there.
    const qint64 early = kStart + spikeHigh * kCycleMs;
    const std::vector<history::Column> hour =
        model.columns(dt0, early - kHour / 2, early + kHour / 2, 600);
    QVERIFY(!hour.empty());
    QVERIFY(std::any_of(hour.begin(), hour.end(),
                        [](const history::Column& c) { return c.max == 30000; }));
    // The value under the mouse there is the bucket's span.
    const std::optional<history::Column> there = model.at(dt0, early);
    QVERIFY(there);
    QCOMPARE(there->min, 5);
    QCOMPARE(there->max, 30000);
}

// Memory grows to its bound and stays there: after a day and more of cycles fed in fast, it is
// what it was after the first cycle, and the oldest cycles kept are 25 hours back.
void TestTrendModel::boundAfterADay() {
    history::TrendModel model;
    commands::WatchList watched;
    for (int i = 0; i < 10; ++i) {
        watched.push_back({100 + i, commands::WatchFormat::Signed16});
    }
    model.setWatchList(watched);
    history::CycleSample s = sampleAt(kStart, 1);
    s.x = 0x1234;
    s.y = 0x00FF;
    s.r = 0x0A;
    s.watched.assign(watched.size(), 7);
    model.addSample(s);
    const std::size_t bytesAtStart = model.bytes();
    // The bound: per series the raw ring and the buckets' low and high, plus the two timelines.
    const std::size_t bound = std::size_t(model.seriesCount()) *
                                  (history::kRawCapacity + 2 * history::kBucketCapacity) * 4 +
                              (history::kRawCapacity + history::kBucketCapacity) * 8 + 64 * 1024;
    QVERIFY(bytesAtStart <= bound);
    const qint64 cycles = 27 * kHour / kCycleMs;
    for (qint64 i = 1; i < cycles; ++i) {
        s.time = QDateTime::fromMSecsSinceEpoch(kStart + i * kCycleMs, QTimeZone::utc());
        s.dt = {{qint16(i), 0, 0, 0, 0}};
        model.addSample(s);
        if (i == 24 * kHour / kCycleMs) {
            QCOMPARE(model.bytes(), bytesAtStart);
        }
    }
    QCOMPARE(model.bytes(), bytesAtStart);
    QCOMPARE(model.cycles(), cycles);
    const qint64 last = *model.lastTime();
    const qint64 kept = last - *model.firstTime();
    QVERIFY2(kept >= 24 * kHour && kept <= 25 * kHour + history::kBucketMs,
             qPrintable(QString::number(kept / 1000)));
    // 24 hours back there is still data, for every kind of series.
    for (const char* name : {"DT0", "X2", "Y7", "R1", "DT109"}) {
        const std::vector<history::Column> old =
            model.columns(model.indexOf(name), last - 24 * kHour, last - 23 * kHour, 100);
        QVERIFY2(old.size() >= 90, name);
    }
}

void TestTrendModel::missingPollsLeaveGaps() {
    history::TrendModel model;
    model.addSample(sampleAt(kStart, 1));
    history::CycleSample unanswered = sampleAt(kStart + 1000, 0);
    unanswered.dt.reset();
    model.addSample(unanswered);
    model.addSample(sampleAt(kStart + 2000, 3));
    const int dt0 = model.indexOf("DT0");
    const std::vector<history::Column> cols = model.columns(dt0, kStart, kStart + 3000, 3);
    QCOMPARE(cols.size(), std::size_t(2)); // the unanswered cycle draws nothing, never a 1 again
    QCOMPARE(cols[0].max, 1);
    QCOMPARE(cols[1].max, 3);
    QVERIFY(!model.at(dt0, kStart + 1500)); // under the mouse: nothing read then
    QCOMPARE(model.at(dt0, kStart + 2500)->max, 3);
    QVERIFY(!model.at(model.indexOf("X0"), kStart + 2500)); // no X poll answered at all
}

void TestTrendModel::seriesOfASample() {
    history::TrendModel model;
    history::CycleSample s = sampleAt(kStart, 0);
    s.dt = {{10, 20, 30, 40, -50}};
    s.x = 0x8001;
    s.y = 0x0004;
    s.r = 0x80;
    model.addSample(s);
    const auto value = [&](const char* name) { return model.at(model.indexOf(name), kStart)->max; };
    QCOMPARE(value("DT4"), -50);
    QCOMPARE(value("X0"), 1);
    QCOMPARE(value("X1"), 0);
    QCOMPARE(value("XF"), 1);
    QCOMPARE(value("Y2"), 1);
    QCOMPARE(value("R7"), 1);
    QCOMPARE(value("R6"), 0);
    QVERIFY(model.isContact(model.indexOf("X0")));
    QVERIFY(model.isContact(model.indexOf("R7")));
    QVERIFY(!model.isContact(model.indexOf("DT0")));
}

void TestTrendModel::watchedSeries() {
    history::TrendModel model;
    // DT3 and DT4 as no list the operator enters has them (they are read anyway), but as the
    // model takes them.
    using F = commands::WatchFormat;
    model.setWatchList({{100, F::Signed16}, {3, F::Signed16}, {4, F::Hex16}, {200, F::Signed32}});
    const int before = model.seriesCount();
    QVERIFY(model.indexOf("DT100") >= 0);
    QVERIFY(model.indexOf("DT4:h") >= 0); // its own series: another format than DT4's
    QCOMPARE(model.indexOf("DT3"), 3);    // the fixed one, same value
    history::CycleSample s = sampleAt(kStart, 0);
    s.watched = {-5, 3, 0xFFFF, -100000};
    model.addSample(s);
    QCOMPARE(model.at(model.indexOf("DT100"), kStart)->max, -5);
    QCOMPARE(model.at(model.indexOf("DT4:h"), kStart)->max, 0xFFFF);
    QCOMPARE(model.at(model.indexOf("DT200"), kStart)->max, -100000);
    // A new list: the old series keep their history, a new one starts empty.
    model.setWatchList(*commands::parseWatchList(u"DT300").list);
    QCOMPARE(model.seriesCount(), before + 1);
    s.time = s.time.addMSecs(1000);
    s.watched = {42};
    model.addSample(s);
    QCOMPARE(model.at(model.indexOf("DT300"), kStart + 1000)->max, 42);
    QVERIFY(!model.at(model.indexOf("DT300"), kStart));
    QCOMPARE(model.at(model.indexOf("DT100"), kStart)->max, -5);
    QVERIFY(!model.at(model.indexOf("DT100"), kStart + 1000));
}

void TestTrendModel::clockSetBackKeepsOrder() {
    history::TrendModel model;
    model.addSample(sampleAt(kStart + 10'000, 1));
    model.addSample(sampleAt(kStart, 2)); // the wall clock set back ten seconds
    model.addSample(sampleAt(kStart + 10'500, 3));
    const std::vector<history::Column> cols =
        model.columns(model.indexOf("DT0"), kStart, kStart + 20'000, 20'000);
    QCOMPARE(cols.size(), std::size_t(2));
    QCOMPARE(cols[0].minTime, kStart + 10'000);
    QCOMPARE(cols[0].min, 1);
    QCOMPARE(cols[0].max, 2);
    QCOMPARE(cols[1].max, 3);
}

void TestTrendModel::pointsInTheOrderRead() {
    const std::vector<history::Column> cols = {{10, 10, 4, 4}, {30, 20, -1, 9}, {40, 50, 0, 1}};
    const QList<QPointF> expected = {{10, 4}, {20, 9}, {30, -1}, {40, 0}, {50, 1}};
    QCOMPARE(history::TrendModel::points(cols), expected);
}

QTEST_GUILESS_MAIN(TestTrendModel)
#include "test_trendmodel.moc"
