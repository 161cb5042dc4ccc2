// The special relays and registers on a made-up clock: what the PLC's system keeps, with or
// without a program.

#include "sim/memory.h"
#include "sim/system.h"

#include <QTest>

using namespace sim;

namespace {

constexpr Nanos kMs = 1'000'000;
constexpr Nanos kScan = 2 * kMs;

// R9000 + bit, as the monitor reads it.
bool relayOn(const Memory& m, int bit) {
    return m.contact(Area::R, kSpecialRelayWord + bit / 16, bit % 16);
}

} // namespace

class TestSystem : public QObject {
    Q_OBJECT
private slots:
    void relays_data();
    void relays();
    void firstScanAgainAfterProg();
    void selfDiagnosticError();
    void scanTime_data();
    void scanTime();
};

void TestSystem::relays_data() {
    QTest::addColumn<qint64>("atUs");
    QTest::addColumn<int>("bit"); // from R9000: 0x18 is R9018
    QTest::addColumn<bool>("on");
    auto row = [](const char* name, qint64 atUs, int bit, bool on) {
        QTest::newRow(name) << atUs << bit << on;
    };
    row("R9010 always on", 0, 0x10, true);
    row("R9010 still on", 5'000'000, 0x10, true);
    row("R9011 always off", 5'000'000, 0x11, false);
    // Each clock pulse is on for the first half of its period.
    row("R9018 0.01 s, first half", 4'900, 0x18, true);
    row("R9018 0.01 s, second half", 5'100, 0x18, false);
    row("R9018 0.01 s, next period", 10'100, 0x18, true);
    row("R9019 0.02 s, first half", 9'900, 0x19, true);
    row("R9019 0.02 s, second half", 10'100, 0x19, false);
    row("R901A 0.1 s, first half", 49'000, 0x1A, true);
    row("R901A 0.1 s, second half", 51'000, 0x1A, false);
    row("R901B 0.2 s, first half", 99'000, 0x1B, true);
    row("R901B 0.2 s, second half", 101'000, 0x1B, false);
    row("R901C 1 s, first half", 499'000, 0x1C, true);
    row("R901C 1 s, second half", 501'000, 0x1C, false);
    row("R901D 2 s, first half", 999'000, 0x1D, true);
    row("R901D 2 s, second half", 1'001'000, 0x1D, false);
    row("R901E 1 min, first half", 29'999'000, 0x1E, true);
    row("R901E 1 min, second half", 30'001'000, 0x1E, false);
    row("R901E 1 min, next period", 60'001'000, 0x1E, true);
    // A frame taken in during the first scan is answered at its end: two scan times.
    row("R9013 in the first scan", 1'000, 0x13, true);
    row("R9013 at the first scan's end", 3'900, 0x13, true);
    row("R9013 after it", 4'100, 0x13, false);
    row("R9014 in the first scan", 1'000, 0x14, false);
    row("R9014 after it", 4'100, 0x14, true);
    row("R9012 in an even scan", 4'100, 0x12, false);
    row("R9012 in an odd scan", 6'100, 0x12, true);
}

void TestSystem::relays() {
    QFETCH(qint64, atUs);
    QFETCH(int, bit);
    QFETCH(bool, on);
    Memory m;
    System system(0, kScan);
    system.advance(m, atUs * 1000);
    QCOMPARE(relayOn(m, bit), on);
}

void TestSystem::firstScanAgainAfterProg() {
    Memory m;
    System system(0, kScan);
    system.advance(m, 1000 * kMs);
    QVERIFY(!relayOn(m, special::kFirstScan));
    m.setRun(false);
    system.advance(m, 1500 * kMs);
    QVERIFY(!relayOn(m, special::kFirstScan));
    QVERIFY(!relayOn(m, special::kNotFirstScan)); // no scan runs in PROG
    QVERIFY(relayOn(m, special::kAlwaysOn));
    // RUN began with the frame answered at the last look, 1.5 s.
    m.setRun(true);
    system.advance(m, 1500 * kMs + 3 * kMs);
    QVERIFY(relayOn(m, special::kFirstScan));
    system.advance(m, 1500 * kMs + 5 * kMs);
    QVERIFY(!relayOn(m, special::kFirstScan));
    QVERIFY(relayOn(m, special::kNotFirstScan));
}

void TestSystem::selfDiagnosticError() {
    Memory m;
    System system(0, kScan);
    system.advance(m, 0);
    QVERIFY(!relayOn(m, special::kSelfDiagnosticError));
    m.setDt(9000, 45); // the control channel sets the code
    system.advance(m, kMs);
    QVERIFY(relayOn(m, special::kSelfDiagnosticError));
    m.setDt(9000, 0);
    system.advance(m, 2 * kMs);
    QVERIFY(!relayOn(m, special::kSelfDiagnosticError));
}

void TestSystem::scanTime_data() {
    QTest::addColumn<QString>("model");
    QTest::addColumn<qint64>("scanUs");
    QTest::addColumn<int>("first"); // DT9022's number
    QTest::addColumn<int>("tenths");
    QTest::newRow("2 ms is 20 tenths") << "C16" << qint64(2000) << 9022 << 20;
    QTest::newRow("1 s") << "C32" << qint64(1'000'000) << 9022 << 10000;
    QTest::newRow("no pacing: no scan") << "C16" << qint64(0) << 9022 << 0;
    QTest::newRow("T32 keeps them at DT90022") << "T32" << qint64(2000) << 90022 << 20;
}

void TestSystem::scanTime() {
    QFETCH(QString, model);
    QFETCH(qint64, scanUs);
    QFETCH(int, first);
    QFETCH(int, tenths);
    Memory m(*modelByName(model.toStdString()));
    System system(0, scanUs * 1000);
    system.advance(m, 10 * kMs);
    QCOMPARE(int(m.dt(first)), tenths);     // current
    QCOMPARE(int(m.dt(first + 1)), tenths); // least
    QCOMPARE(int(m.dt(first + 2)), tenths); // most
}

QTEST_APPLESS_MAIN(TestSystem)
#include "test_system.moc"
