// The demo program on a made-up clock.

#include "sim/demo.h"
#include "sim/memory.h"

#include <QTest>

using namespace sim;

namespace {

constexpr Nanos kMs = 1'000'000;

} // namespace

class TestDemo : public QObject {
    Q_OBJECT
private slots:
    void demoPattern();
    void demoRuns();
    void demoStandsStillInProg();
    void demoOverwritesInputWrites();
    void demoOffDoesNothing();
    void timerRunsToSetValueAndAgain_data();
    void timerRunsToSetValueAndAgain();
    void timerTakesWrittenValues();
    void counterCountsInputEdges_data();
    void counterCountsInputEdges();
    void counterStandsStillInProg();
    void countersStartAt100OnT32();
};

void TestDemo::demoPattern() {
    const std::uint8_t expected[] = {0x00, 0x01, 0x03, 0x07, 0x0F, 0x1F, 0x3F, 0x7F, 0xFF,
                                     0xFE, 0xFC, 0xF8, 0xF0, 0xE0, 0xC0, 0x80, 0x00};
    for (int step = 0; step < 17; ++step) {
        QCOMPARE(Demo::fieldPattern(step), expected[step]);
    }
    QCOMPARE(Demo::outputRule(0x01), std::uint8_t(0x80));
    QCOMPARE(Demo::outputRule(0x0F), std::uint8_t(0xF0));
    QCOMPARE(Demo::outputRule(0xFF), std::uint8_t(0xFF));
}

void TestDemo::demoRuns() {
    Memory m;
    Demo demo(true, 0);
    m.setWord(Area::Y, 0, 0x0100); // Y8: not the program's
    m.setWord(Area::R, 0, 0x0100); // R8: not the program's
    demo.advance(m, 1250 * kMs);
    QCOMPARE(m.word(Area::X, 0), std::uint16_t(0x0003)); // pattern step 2
    QCOMPARE(m.word(Area::Y, 0), std::uint16_t(0x01C0)); // X0, X1 mirrored to Y7, Y6
    QCOMPARE(m.word(Area::R, 0), std::uint16_t(0x0105)); // 5 counts of 250 ms
    QCOMPARE(m.dt(0), std::uint16_t(1));
    // In small steps the counts add up the same.
    for (Nanos t = 1300 * kMs; t <= 3000 * kMs; t += 50 * kMs) {
        demo.advance(m, t);
    }
    QCOMPARE(m.word(Area::R, 0) & 0xFF, 12);
    QCOMPARE(m.dt(0), std::uint16_t(3));
}

void TestDemo::demoStandsStillInProg() {
    Memory m;
    Demo demo(true, 0);
    demo.advance(m, 2100 * kMs);
    QCOMPARE(m.dt(0), std::uint16_t(2));
    m.setRun(false);
    QCOMPARE(m.word(Area::Y, 0), std::uint16_t(0));
    demo.advance(m, 9000 * kMs);
    QCOMPARE(m.dt(0), std::uint16_t(2));
    QCOMPARE(m.word(Area::R, 0), std::uint16_t(8));
    QCOMPARE(m.word(Area::Y, 0), std::uint16_t(0));
    QCOMPARE(m.word(Area::X, 0), std::uint16_t(Demo::fieldPattern(18))); // the machine moves on
    // Back in RUN the program's clock goes on from where it stopped.
    m.setRun(true);
    demo.advance(m, 9000 * kMs);
    demo.advance(m, 9900 * kMs);
    QCOMPARE(m.dt(0), std::uint16_t(3)); // 2.1 s + 0.9 s in RUN
    QCOMPARE(m.word(Area::R, 0), std::uint16_t(12));
}

void TestDemo::demoOverwritesInputWrites() {
    Memory m;
    Demo demo(true, 0);
    demo.advance(m, 0);
    m.setContact(Area::X, 0, 5, true); // a write from the line
    m.setContact(Area::X, 0, 9, true);
    QVERIFY(m.contact(Area::X, 0, 5));
    demo.advance(m, 10 * kMs); // the next input refresh
    QVERIFY(!m.contact(Area::X, 0, 5));
    QVERIFY(!m.contact(Area::X, 0, 9));
}

void TestDemo::demoOffDoesNothing() {
    Memory m;
    Demo demo(false, 0);
    m.setContact(Area::X, 0, 5, true);
    demo.advance(m, 5000 * kMs);
    QVERIFY(m.contact(Area::X, 0, 5));
    QCOMPARE(m.dt(0), std::uint16_t(0));
    QCOMPARE(m.word(Area::R, 0), std::uint16_t(0));
    QCOMPARE(m.setValue(0), std::uint16_t(0));
}

// T0 with SV0 = 30: EV0 counts down every 0.1 s, T0 is on for 1 s at 0, then it starts again.
void TestDemo::timerRunsToSetValueAndAgain_data() {
    QTest::addColumn<qint64>("atMs");
    QTest::addColumn<int>("ev");
    QTest::addColumn<bool>("on");
    QTest::newRow("start: preset") << qint64(0) << 30 << false;
    QTest::newRow("one tick") << qint64(150) << 29 << false;
    QTest::newRow("last tick before 0") << qint64(2950) << 1 << false;
    QTest::newRow("at 0: T0 on") << qint64(3000) << 0 << true;
    QTest::newRow("held on") << qint64(3950) << 0 << true;
    QTest::newRow("again from SV0") << qint64(4000) << 30 << false;
    QTest::newRow("counting again") << qint64(4100) << 29 << false;
    QTest::newRow("second time on") << qint64(7000) << 0 << true;
}

void TestDemo::timerRunsToSetValueAndAgain() {
    QFETCH(qint64, atMs);
    QFETCH(int, ev);
    QFETCH(bool, on);
    // Looked at once, or at every 10 ms: the same timer.
    Memory once;
    Demo demo(true, 0);
    demo.advance(once, atMs * kMs);
    Memory often;
    Demo scanned(true, 0);
    for (Nanos t = 0; t <= atMs * kMs; t += 10 * kMs) {
        scanned.advance(often, t);
    }
    for (const Memory* m : {&once, &often}) {
        QCOMPARE(int(m->setValue(Demo::kTimer)), 30);
        QCOMPARE(int(m->elapsedValue(Demo::kTimer)), ev);
        QCOMPARE(m->timerCounterContact(Demo::kTimer), on);
    }
}

void TestDemo::timerTakesWrittenValues() {
    Memory m;
    Demo demo(true, 0);
    demo.advance(m, 1000 * kMs);
    QCOMPARE(int(m.elapsedValue(0)), 20);
    // A written EV goes on counting from there; a written SV is the next preset.
    m.setElapsedValue(0, 5);
    m.setSetValue(0, 10);
    demo.advance(m, 1400 * kMs);
    QCOMPARE(int(m.elapsedValue(0)), 1);
    demo.advance(m, 1500 * kMs);
    QVERIFY(m.timerCounterContact(0));
    demo.advance(m, 2500 * kMs);
    QCOMPARE(int(m.elapsedValue(0)), 10);
    demo.advance(m, 3500 * kMs);
    QVERIFY(m.timerCounterContact(0));
}

// C100 with SV100 = 4 counts X0's rising edges, one every 8 s from 0.5 s on.
void TestDemo::counterCountsInputEdges_data() {
    QTest::addColumn<qint64>("atMs");
    QTest::addColumn<int>("ev");
    QTest::addColumn<bool>("on");
    QTest::newRow("before the first edge") << qint64(400) << 4 << false;
    QTest::newRow("first edge") << qint64(600) << 3 << false;
    QTest::newRow("X0 falls: no count") << qint64(4600) << 3 << false;
    QTest::newRow("second edge") << qint64(8600) << 2 << false;
    QTest::newRow("fourth edge: 0, C100 on") << qint64(24600) << 0 << true;
    QTest::newRow("fifth edge resets") << qint64(32600) << 4 << false;
    QTest::newRow("counting again") << qint64(40600) << 3 << false;
}

void TestDemo::counterCountsInputEdges() {
    QFETCH(qint64, atMs);
    QFETCH(int, ev);
    QFETCH(bool, on);
    Memory m;
    Demo demo(true, 0);
    demo.advance(m, atMs * kMs);
    QCOMPARE(int(m.setValue(Demo::kCounter)), 4);
    QCOMPARE(int(m.elapsedValue(Demo::kCounter)), ev);
    QCOMPARE(m.timerCounterContact(Demo::kCounter), on);
}

void TestDemo::counterStandsStillInProg() {
    Memory m;
    Demo demo(true, 0);
    demo.advance(m, 1000 * kMs);
    QCOMPARE(int(m.elapsedValue(100)), 3);
    QCOMPARE(int(m.elapsedValue(0)), 20);
    m.setRun(false);
    demo.advance(m, 20'000 * kMs); // two edges of X0 in PROG
    QCOMPARE(int(m.elapsedValue(100)), 3);
    QCOMPARE(int(m.elapsedValue(0)), 20);
    m.setRun(true);
    demo.advance(m, 20'000 * kMs);
    demo.advance(m, 25'000 * kMs); // the edge at 24.5 s; 6 s of RUN in all
    QCOMPARE(int(m.elapsedValue(100)), 2);
    QCOMPARE(int(m.elapsedValue(0)), 10); // on at 3 s, again from 30 at 4 s
    QVERIFY(!m.timerCounterContact(0));
}

void TestDemo::countersStartAt100OnT32() {
    Memory m(Model::T32);
    QVERIFY(m.isTimer(100));
    Demo demo(true, 0);
    demo.advance(m, 0);
    QVERIFY(m.isCounter(100));
    QVERIFY(m.isTimer(99));
    QCOMPARE(int(m.elapsedValue(100)), 4);
}

QTEST_APPLESS_MAIN(TestDemo)
#include "test_demo.moc"
