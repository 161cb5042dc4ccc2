// The window's repaints held to one per interval on average, and the last change always painted.
#include "panel/paintpacer.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QPaintEvent>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A label that notes each paint and the text it painted.
class NotingLabel : public QLabel {
public:
    int paints = 0;
    QString painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        ++paints;
        painted = text();
        QLabel::paintEvent(event);
    }
};

struct Window {
    QWidget top;
    NotingLabel* label = new NotingLabel;
    explicit Window(int intervalMs) {
        auto* layout = new QVBoxLayout(&top);
        layout->addWidget(label);
        label->setText(QStringLiteral("0"));
        new panel::PaintPacer(&top, intervalMs);
        top.show();
        QVERIFY(QTest::qWaitForWindowExposed(&top));
        QTest::qWait(50);
    }
};

} // namespace

class TestPaintPacer : public QObject {
    Q_OBJECT
private slots:
    void burstIsPaintedOncePerIntervalAndEndsOnItsLastChange();
    void slowChangesAreEachPainted();
    void anExchangesTwoChangesArePaintedAtOnce();
};

void TestPaintPacer::burstIsPaintedOncePerIntervalAndEndsOnItsLastChange() {
    // 100 changes in about 200 ms, as the replies of a fast line come: about ten paints, not 100.
    Window w(20);
    const int before = w.label->paints;
    QElapsedTimer clock;
    clock.start();
    for (int i = 1; i <= 100; ++i) {
        w.label->setText(QString::number(i));
        QTest::qWait(2);
    }
    const qint64 burstMs = clock.elapsed();
    QTRY_COMPARE_WITH_TIMEOUT(w.label->painted, QStringLiteral("100"), 500);
    const int paints = w.label->paints - before;
    qInfo("%d paints for 100 changes in %lld ms", paints, static_cast<long long>(burstMs));
    // A full bucket's two at once, then one an interval through the burst and the interval after.
    QVERIFY2(paints <= 2 + (burstMs + 20 + 19) / 20, qPrintable(QString::number(paints)));
    QVERIFY(paints >= 2);
}

void TestPaintPacer::slowChangesAreEachPainted() {
    // Slower than the interval (the default line's pace): each change its own paint, at once, as
    // without the pacer.
    Window w(20);
    for (int i = 1; i <= 5; ++i) {
        const int before = w.label->paints;
        w.label->setText(QString::number(i));
        QCoreApplication::processEvents();
        QCOMPARE(w.label->paints, before + 1);
        QCOMPARE(w.label->painted, QString::number(i));
        QTest::qWait(40);
    }
}

void TestPaintPacer::anExchangesTwoChangesArePaintedAtOnce() {
    // The default line: the activity lamp lit by a reply and dark at the next frame 10 ms later,
    // an exchange every 60 ms. Both are painted as they come, with no held paint to wake for.
    Window w(20);
    for (int i = 1; i <= 10; ++i) {
        const int before = w.label->paints;
        w.label->setText(QString::number(i));
        QCoreApplication::processEvents();
        QCOMPARE(w.label->paints, before + 1);
        QTest::qWait(10);
        w.label->setText(QStringLiteral("-%1").arg(i));
        QCoreApplication::processEvents();
        QCOMPARE(w.label->paints, before + 2);
        QTest::qWait(50);
    }
}

QTEST_MAIN(TestPaintPacer)
#include "test_paintpacer.moc"
