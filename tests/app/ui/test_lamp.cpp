// The lamp widget: what it paints for each shape, and that an unchanged colour costs no repaint.

#include "panel/ui/lamp.h"

#include <QTest>

// Shape travels as a column value through addColumn and QFETCH, which look values up by their meta
// type.
Q_DECLARE_METATYPE(panel::ui::Lamp::Shape)

namespace {

const QColor kFill(192, 0, 0);
const QColor kBackground(255, 255, 255);

// Counts the paint events that reach a widget.
struct PaintCounter : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            ++paints;
        }
        // Returning false passes the event on, so the watched widget still paints while being
        // counted.
        return false;
    }
};

// A lamp on a white host, as a frame or the window holds it.
struct Host {
    QWidget host;
    panel::ui::Lamp* lamp;
    Host(panel::ui::Lamp::Shape shape, QSize size) {
        host.setAutoFillBackground(true);
        QPalette p = host.palette();
        p.setColor(QPalette::Window, kBackground);
        host.setPalette(p);
        // The extra 20 pixels leave a 10 pixel white margin around the lamp: a 7 by 7 lamp sits at
        // (10, 10) in a 27 by 27 host.
        host.resize(size + QSize(20, 20));
        lamp = new panel::ui::Lamp(shape, kFill, &host);
        lamp->setGeometry(QRect(QPoint(10, 10), size));
    }
    // Grabs the host rather than the lamp, so that pixels the lamp leaves unpainted come out as
    // the white background. The point counts from the lamp's own top left corner.
    QColor at(QPoint p) { return host.grab(lamp->geometry()).toImage().pixelColor(p); }
};

} // namespace

class TestLamp : public QObject {
    Q_OBJECT
private slots:
    void painted_data();
    void painted();
    void repaintsOnlyOnChange();
    void blinkShowsEachColour();
};

void TestLamp::painted_data() {
    QTest::addColumn<panel::ui::Lamp::Shape>("shape");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("filled");
    using S = panel::ui::Lamp::Shape;
    QTest::newRow("oval, middle") << S::Oval << QSize(7, 7) << QPoint(3, 3) << true;
    QTest::newRow("oval, corner") << S::Oval << QSize(20, 20) << QPoint(1, 1) << false;
    QTest::newRow("wide oval reaches its ends")
        << S::Oval << QSize(40, 20) << QPoint(4, 10) << true;
    QTest::newRow("circle in a wide box, middle")
        << S::Circle << QSize(40, 20) << QPoint(20, 10) << true;
    // A circle 20 across, centred in a box 40 wide, spans roughly x 10 to 30, so x 4 is outside
    // it. The oval above stretches over the full width and covers the same point.
    QTest::newRow("circle in a wide box, left part")
        << S::Circle << QSize(40, 20) << QPoint(4, 10) << false;
    QTest::newRow("box, middle") << S::Box << QSize(13, 13) << QPoint(6, 6) << true;
    QTest::newRow("box, next to its corner") << S::Box << QSize(13, 13) << QPoint(1, 1) << true;
    QTest::newRow("box, edge") << S::Box << QSize(13, 13) << QPoint(0, 6) << false;
}

void TestLamp::painted() {
    QFETCH(panel::ui::Lamp::Shape, shape);
    QFETCH(QSize, size);
    QFETCH(QPoint, at);
    QFETCH(bool, filled);
    Host h(shape, size);
    // Needs the exact fill colour; a row with false accepts any other, be it outline or
    // background.
    QCOMPARE(h.at(at) == kFill, filled);
}

void TestLamp::repaintsOnlyOnChange() {
    Host h(panel::ui::Lamp::Shape::Oval, QSize(7, 7));
    h.host.show();
    QVERIFY(QTest::qWaitForWindowExposed(&h.host));
    // Uses up paints still pending from the show before counting begins.
    QCoreApplication::processEvents();
    PaintCounter counter;
    h.lamp->installEventFilter(&counter);

    for (int i = 0; i < 100; ++i) {
        h.lamp->setColor(QColor(192, 0, 0));
        // Run on every turn, since Qt merges pending updates and a hundred repaints could
        // otherwise count as one.
        QCoreApplication::processEvents();
    }
    QCOMPARE(counter.paints, 0);

    const QColor off(224, 224, 224);
    h.lamp->setColor(off);
    QCOMPARE(h.lamp->color(), off);
    // A repaint may arrive later through the event loop, and the window system may add more, hence
    // the wait and the lower bound.
    QTRY_VERIFY(counter.paints >= 1);
    QCOMPARE(h.at(QPoint(3, 3)), off);
}

void TestLamp::blinkShowsEachColour() {
    // Each shape keeps what it drew for the colours it blinks between.
    for (panel::ui::Lamp::Shape shape :
         {panel::ui::Lamp::Shape::Oval, panel::ui::Lamp::Shape::Circle,
          panel::ui::Lamp::Shape::Box}) {
        Host h(shape, QSize(13, 13));
        // Returns to red and grey after other colours, green among them, so a kept drawing that is
        // shown for the wrong colour would be caught.
        const QColor colours[] = {QColor(192, 192, 192), kFill, QColor(192, 192, 192), kFill,
                                  QColor(0, 128, 0),     kFill, QColor(192, 192, 192)};
        for (const QColor& c : colours) {
            h.lamp->setColor(c);
            QCOMPARE(h.at(QPoint(6, 6)), c);
        }
    }
}

QTEST_MAIN(TestLamp)
#include "test_lamp.moc"
