// The trend window of the panel on a real display, fed by the cycle against fp0sim's demo: opened
// by Ctrl+T, its plot of DT0 moves as the demo counts DT0 up once a second of RUN.
#include "../e2e/simwindow.h"

#include "panel/trendwindow.h"

#include <QAction>
#include <QChartView>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QWindow>

class TestTrendSim : public QObject {
    Q_OBJECT
private slots:
    void plotMovesWithTheDemo();
};

void TestTrendSim::plotMovesWithTheDemo() {
    if (QGuiApplication::platformName() != u"xcb") {
        QSKIP("needs an X display (./test runs one)");
    }
    SimWindow s({QStringLiteral("--demo")});
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    s.must(QStringLiteral("mode run"));
    s.window.start();
    s.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    panel::TrendWindow* trend = s.window.trend();
    QVERIFY(!trend->isVisible());
    // Ctrl+T in the main window, and the context menu holds the same action.
    QVERIFY(s.window.actions().contains(s.window.trendAction));
    s.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&s.window));
    // Through the window system's path, where shortcuts are looked up.
    QTest::keyClick(s.window.windowHandle(), Qt::Key_T, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(trend->isVisible(), 2000);
    QVERIFY(QTest::qWaitForWindowExposed(trend));

    QTRY_VERIFY_WITH_TIMEOUT(!trend->plotted(QStringLiteral("DT0")).isEmpty(), 3000);
    const double first = trend->plotted(QStringLiteral("DT0")).last().y();
    const QImage before = trend->chartView()->grab().toImage();
    // The demo adds one a second: two more within a few seconds, drawn without being asked.
    QTRY_VERIFY_WITH_TIMEOUT(trend->plotted(QStringLiteral("DT0")).last().y() >= first + 2, 6000);
    // What the main window shows, at most a redraw behind.
    const double shown = s.window.ui.registerBoxes[0]->text().toDouble();
    QVERIFY(qAbs(trend->plotted(QStringLiteral("DT0")).last().y() - shown) <= 1);
    QVERIFY(trend->chartView()->grab().toImage() != before);
    QVERIFY(s.messages.shown.isEmpty());
}

QTEST_MAIN(TestTrendSim)
#include "test_trend_sim.moc"
