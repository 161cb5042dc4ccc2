// The microsecond timer as its users drive it: started, started again before or after it
// expired, stopped, with the event loop late to hear it. It fires once per start that stands,
// never before that start's time, and never after a stop.

#include "link/microtimer.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <thread>

using namespace linklayer;

namespace {
// Lets the event loop run for `ms`.
void runLoop(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}
} // namespace

class TestMicroTimer : public QObject {
    Q_OBJECT
private slots:
    void schedule_data();
    void schedule();
    void firesAgainAfterFiring();
};

void TestMicroTimer::schedule_data() {
    QTest::addColumn<qint64>("firstUs");
    QTest::addColumn<int>("unheardMs"); // time passing before the loop runs again
    QTest::addColumn<qint64>("thenUs"); // -1: stop; 0: nothing; more: start again with this
    QTest::addColumn<int>("fires");
    QTest::addColumn<int>("notBeforeMs"); // from the last start

    QTest::newRow("fires once") << qint64{2000} << 0 << qint64{0} << 1 << 2;
    QTest::newRow("stopped before its time") << qint64{5000} << 0 << qint64{-1} << 0 << 0;
    QTest::newRow("started again, later") << qint64{2000} << 0 << qint64{25000} << 1 << 25;
    QTest::newRow("expired unheard, then stopped") << qint64{1000} << 5 << qint64{-1} << 0 << 0;
    // The first expiry was never taken: the new start must not pass for it.
    QTest::newRow("expired unheard, then started again")
        << qint64{1000} << 5 << qint64{25000} << 1 << 25;
    QTest::newRow("expired unheard, heard late") << qint64{1000} << 5 << qint64{0} << 1 << 1;
}

void TestMicroTimer::schedule() {
    QFETCH(qint64, firstUs);
    QFETCH(int, unheardMs);
    QFETCH(qint64, thenUs);
    QFETCH(int, fires);
    QFETCH(int, notBeforeMs);

    MicroTimer timer;
    QElapsedTimer sinceStart;
    qint64 firstFiredMs = -1;
    int fired = 0;
    connect(&timer, &MicroTimer::timeout, this, [&] {
        ++fired;
        if (firstFiredMs < 0) {
            firstFiredMs = sinceStart.elapsed();
        }
    });
    sinceStart.start();
    timer.start(firstUs);
    std::this_thread::sleep_for(std::chrono::milliseconds(unheardMs));
    if (thenUs < 0) {
        timer.stop();
    } else if (thenUs > 0) {
        sinceStart.start();
        timer.start(thenUs);
    }
    runLoop(80);
    QCOMPARE(fired, fires);
    if (fires > 0) {
        QVERIFY2(firstFiredMs >= notBeforeMs, qPrintable(QString::number(firstFiredMs)));
    }
}

void TestMicroTimer::firesAgainAfterFiring() {
    MicroTimer timer;
    QSignalSpy fired(&timer, &MicroTimer::timeout);
    for (int i = 1; i <= 3; ++i) {
        timer.start(1000);
        QVERIFY(fired.wait(1000));
        QCOMPARE(fired.size(), i);
    }
    runLoop(20);
    QCOMPARE(fired.size(), 3);
}

QTEST_GUILESS_MAIN(TestMicroTimer)
#include "test_microtimer.moc"
