// The polls of a cycle gathered into one sample: the replies of the virtual FP0 decoded as the
// window receives them, a cycle cut short by an unanswered poll, and the watched frames.

#include "history/cyclecollector.h"
#include "protocol/frame.h"
#include "sim/memory.h"
#include "sim/responder.h"

#include <QTest>

namespace {

QString answer(const protocol::Message& command, sim::Memory& memory) {
    return QString::fromStdString(
        sim::respond(protocol::toWire(protocol::frame(command.text)).toStdString(), memory));
}

protocol::PollDisplay polled(int step, sim::Memory& memory) {
    return protocol::decodePoll(protocol::FixedPoll(step),
                                answer(protocol::polls()[static_cast<size_t>(step)], memory));
}

const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'798'000'000'000);

sim::Memory plant() {
    sim::Memory m;
    m.setDt(0, 0xFFFF); // -1
    m.setDt(4, 1234);
    m.setWord(sim::Area::R, 0, 0x0081); // R0 and R7
    m.setWord(sim::Area::X, 0, 0x8002); // X1 and XF
    m.setWord(sim::Area::Y, 0, 0x0004); // Y2
    m.setRun(true);
    m.setDt(100, 0xFFFE);
    m.setDt(200, 0x0010);
    return m;
}

// One cycle through the collector: the fixed polls, then each watched frame answered from
// `memory`, or refused with `code` where `refusedFrames` names it. The sample it completes, and
// the entries the refusals left out for good.
std::pair<std::optional<history::CycleSample>, QStringList>
runCycle(history::CycleCollector& c, sim::Memory& memory, const QList<int>& refusedFrames,
         int code) {
    for (int step = 0; step < 5; ++step) {
        c.poll(polled(step, memory), kNow);
    }
    std::optional<history::CycleSample> done;
    QStringList refused;
    for (int i = 0; i < int(c.frames().size()); ++i) {
        if (refusedFrames.contains(i)) {
            refused += c.refuseFrame(i, code);
            done = c.unanswered(5 + i, kNow);
        } else {
            const auto& f = c.frames()[size_t(i)];
            done = c.frame(
                i, protocol::registerWords(answer(f.message, memory), f.last - f.first + 1), kNow);
        }
    }
    return {done, refused};
}
} // namespace

class TestCycleCollector : public QObject {
    Q_OBJECT
private slots:
    void fiveFixedPolls();
    void cycleCutShortByATimeout();
    void watchedFramesEndTheCycle();
    void unansweredFrameLeavesItsValuesEmpty();
    void refusedFrameSplitThenLeftOut();
    void refusalByItsCode_data();
    void refusalByItsCode();
};

void TestCycleCollector::fiveFixedPolls() {
    sim::Memory memory = plant();
    history::CycleCollector c;
    for (int step = 0; step < 4; ++step) {
        QVERIFY(!c.poll(polled(step, memory), kNow));
    }
    const std::optional<history::CycleSample> s = c.poll(polled(4, memory), kNow);
    QVERIFY(s);
    QCOMPARE(s->time, kNow);
    QCOMPARE(s->dt, (std::array<qint16, 5>{-1, 0, 0, 0, 1234}));
    QCOMPARE(s->r, quint8(0x81));
    QCOMPARE(s->x, quint16(0x8002));
    QCOMPARE(s->y, quint16(0x0004));
    QCOMPARE(s->run, true);
    QVERIFY(s->watched.empty());
    // The next cycle starts empty: nothing of this one carries over.
    QVERIFY(!c.poll(polled(0, memory), kNow));
    const std::optional<history::CycleSample> next = c.unanswered(4, kNow.addMSecs(300));
    QVERIFY(next);
    QVERIFY(next->dt);
    QVERIFY(!next->r && !next->x && !next->y && !next->run);
}

// The scheduler starts over at the DT poll after a poll that went unanswered: the cycle so far is
// complete, with the rest of its cells empty.
void TestCycleCollector::cycleCutShortByATimeout() {
    sim::Memory memory = plant();
    history::CycleCollector c;
    QVERIFY(!c.poll(polled(0, memory), kNow));
    QVERIFY(!c.poll(polled(1, memory), kNow));
    // Step 2 timed out; step 0 again.
    const std::optional<history::CycleSample> cut = c.poll(polled(0, memory), kNow.addMSecs(1000));
    QVERIFY(cut);
    QCOMPARE(cut->time, kNow.addMSecs(1000));
    QVERIFY(cut->dt && cut->r);
    QVERIFY(!cut->x && !cut->y && !cut->run);
    // The step-0 answer that ended it belongs to the new cycle.
    for (int step = 1; step < 4; ++step) {
        QVERIFY(!c.poll(polled(step, memory), kNow));
    }
    const std::optional<history::CycleSample> whole = c.poll(polled(4, memory), kNow);
    QVERIFY(whole && whole->dt && whole->x && whole->run);
}

void TestCycleCollector::watchedFramesEndTheCycle() {
    sim::Memory memory = plant();
    history::CycleCollector c;
    c.setWatchList(*commands::parseWatchList(u"DT200:h,DT100").list);
    QCOMPARE(c.steps(), 7);
    for (int step = 0; step < 5; ++step) {
        QVERIFY(!c.poll(polled(step, memory), kNow)); // the status poll no longer ends it
    }
    const auto& frames = c.frames();
    QCOMPARE(frames.size(), std::size_t(2));
    QVERIFY(!c.frame(0, protocol::registerWords(answer(frames[0].message, memory), 1), kNow));
    const std::optional<history::CycleSample> s =
        c.frame(1, protocol::registerWords(answer(frames[1].message, memory), 1), kNow);
    QVERIFY(s);
    // In the list's order, not the frames'.
    const std::vector<std::optional<qint64>> expected = {0x10, -2};
    QCOMPARE(s->watched, expected);
}

void TestCycleCollector::unansweredFrameLeavesItsValuesEmpty() {
    sim::Memory memory = plant();
    history::CycleCollector c;
    c.setWatchList(*commands::parseWatchList(u"DT100,DT200").list);
    for (int step = 0; step < 5; ++step) {
        c.poll(polled(step, memory), kNow);
    }
    QVERIFY(!c.frame(0, protocol::registerWords(answer(c.frames()[0].message, memory), 1), kNow));
    const std::optional<history::CycleSample> s = c.unanswered(6, kNow);
    QVERIFY(s);
    const std::vector<std::optional<qint64>> expected = {-2, std::nullopt};
    QCOMPARE(s->watched, expected);
}

// The PLC refuses a merged frame: its entries are read one frame each from the next cycle on;
// the one refused alone is left out (its cell stays empty) until the list changes.
void TestCycleCollector::refusedFrameSplitThenLeftOut() {
    sim::Memory memory = plant();
    history::CycleCollector c;
    const commands::WatchList list = *commands::parseWatchList(u"DT100,DT103,DT200").list;
    c.setWatchList(list);
    using Spans = QList<QPair<int, int>>;
    const auto spans = [&] {
        Spans out;
        for (const auto& f : c.frames()) {
            out.append({f.first, f.last});
        }
        return out;
    };
    QCOMPARE(spans(), (Spans{{100, 103}, {200, 200}}));
    const auto cycle = [&](const QList<int>& refusedFrames) {
        auto [done, refused] = runCycle(c, memory, refusedFrames, 61);
        return std::make_pair(*done, refused);
    };
    // The merged frame refused: nothing refused for good yet, its entries empty this cycle.
    auto [first, refused1] = cycle({0});
    QVERIFY(refused1.isEmpty());
    QCOMPARE(first.watched, (std::vector<std::optional<qint64>>{std::nullopt, std::nullopt, 0x10}));
    QCOMPARE(spans(), (Spans{{100, 100}, {103, 103}, {200, 200}}));
    // DT103 refused alone: reported once, then left out.
    auto [second, refused2] = cycle({1});
    QCOMPARE(refused2, QStringList{"DT103"});
    QCOMPARE(second.watched, (std::vector<std::optional<qint64>>{-2, std::nullopt, 0x10}));
    QCOMPARE(spans(), (Spans{{100, 100}, {200, 200}}));
    QVERIFY(c.isRefused(list[1]));
    auto [third, refused3] = cycle({});
    QVERIFY(refused3.isEmpty());
    QCOMPARE(third.watched, (std::vector<std::optional<qint64>>{-2, std::nullopt, 0x10}));
    // A new list: tried again.
    c.setWatchList(list);
    QCOMPARE(spans(), (Spans{{100, 103}, {200, 200}}));
    QVERIFY(!c.isRefused(list[1]));
}

// Only a code that says the registers are wrong changes the cycle; after any other the refused
// frame is read again in the next cycle, and only the refused cycle's cells are empty.
void TestCycleCollector::refusalByItsCode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("leftOut");
    QTest::newRow("40 check code: the frame came damaged") << 40 << false;
    QTest::newRow("41 format: the frame came damaged") << 41 << false;
    QTest::newRow("42 not supported") << 42 << false;
    QTest::newRow("43 multi-frame procedure") << 43 << false;
    QTest::newRow("50 link setting") << 50 << false;
    QTest::newRow("51 simultaneous operation") << 51 << false;
    QTest::newRow("52 sending disabled") << 52 << false;
    QTest::newRow("53 busy") << 53 << false;
    QTest::newRow("62 registration") << 62 << false;
    QTest::newRow("63 PLC mode") << 63 << false;
    QTest::newRow("64 (unlisted)") << 64 << false;
    QTest::newRow("65 protect") << 65 << false;
    QTest::newRow("99 (unlisted)") << 99 << false;
    QTest::newRow("60 parameter") << 60 << true;
    QTest::newRow("61 data") << 61 << true;
    QTest::newRow("66 address") << 66 << true;
    QTest::newRow("67 no data") << 67 << true;
}

void TestCycleCollector::refusalByItsCode() {
    QFETCH(int, code);
    QFETCH(bool, leftOut);
    sim::Memory memory = plant();
    memory.setDt(101, 7);
    history::CycleCollector c;
    // A merged frame DT100-DT101, and DT200 alone.
    const commands::WatchList list = *commands::parseWatchList(u"DT100,DT101,DT200").list;
    c.setWatchList(list);
    QCOMPARE(c.frames().size(), std::size_t(2));
    const auto cycle = [&](const QList<int>& refusedFrames, QStringList* refused) {
        auto [done, left] = runCycle(c, memory, refusedFrames, code);
        *refused += left;
        return done ? done->watched : std::vector<std::optional<qint64>>{};
    };
    using Values = std::vector<std::optional<qint64>>;
    QStringList refused;
    // The merged frame refused: empty in this cycle whatever the code.
    QCOMPARE(cycle({0}, &refused), (Values{std::nullopt, std::nullopt, 0x10}));
    QVERIFY(refused.isEmpty());
    if (!leftOut) {
        // Read again as it was, one frame for both: back in the next cycle.
        QCOMPARE(c.frames().size(), std::size_t(2));
        QCOMPARE(cycle({}, &refused), (Values{-2, 7, 0x10}));
        // A refused frame of one entry too.
        QCOMPARE(cycle({1}, &refused), (Values{-2, 7, std::nullopt}));
        QCOMPARE(cycle({}, &refused), (Values{-2, 7, 0x10}));
        QVERIFY(refused.isEmpty());
        QVERIFY(!c.isRefused(list[2]));
        return;
    }
    // Split to find the entry the PLC refuses: DT100 alone, then left out.
    QCOMPARE(c.frames().size(), std::size_t(3));
    QCOMPARE(cycle({0}, &refused), (Values{std::nullopt, 7, 0x10}));
    QCOMPARE(refused, QStringList{"DT100"});
    QVERIFY(c.isRefused(list[0]));
    QCOMPARE(c.frames().size(), std::size_t(2));
    QCOMPARE(cycle({}, &refused), (Values{std::nullopt, 7, 0x10}));
}

QTEST_GUILESS_MAIN(TestCycleCollector)
#include "test_cyclecollector.moc"
