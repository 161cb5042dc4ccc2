// The window's polls, as the scheduler hands them up, gathered into one sample a cycle: the
// integration point of the record and the trend.

#include "windowfixture.h"

#include <QTest>

class TestWindowCycle : public QObject {
    Q_OBJECT
private slots:
    void oneSampleACycle();
};

void TestWindowCycle::oneSampleACycle() {
    WindowFixture f;
    std::vector<CycleSample> samples;
    QObject::connect(&f.window, &PanelWindow::cycleCompleted,
                     [&](const CycleSample& s) { samples.push_back(s); });
    f.window.start();
    const QStringList replies = {"%01$RD64003412FFFF0080FF7F", "%01$RC10100001", "%01$RC0180",
                                 "%01$RC0001", "%01$RT0523058100000000"};
    for (const QString& reply : replies) {
        QVERIFY(samples.empty());
        f.tick();
        f.answer(reply);
    }
    QCOMPARE(samples.size(), std::size_t(1));
    const CycleSample& s = samples.front();
    QCOMPARE(s.dt, (std::array<qint16, 5>{100, 4660, -1, -32768, 32767}));
    QCOMPARE(s.r, quint8(0x85)); // R0, R2, R7
    QCOMPARE(s.x, quint16(0x8001));
    QCOMPARE(s.y, quint16(0x0100));
    QCOMPARE(s.run, true);
    QVERIFY(qAbs(s.time.msecsTo(QDateTime::currentDateTime())) < 5000);
}

QTEST_MAIN(TestWindowCycle)
#include "test_window_cycle.moc"
