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
}

QTEST_APPLESS_MAIN(TestDemo)
#include "test_demo.moc"
