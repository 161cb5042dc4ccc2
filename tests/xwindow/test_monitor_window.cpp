// The monitor table in a real window on the X display, against fp0sim: an entry's value drawn in
// its row, and a value typed into its write cell and ended with Enter that reaches the PLC.
#include "e2e/simwindow.h"
#include "panel/monitorwindow.h"

#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

class TestMonitorWindow : public QObject {
    Q_OBJECT
private slots:
    void valueOnScreenAndATypedWrite();
};

void TestMonitorWindow::valueOnScreenAndATypedWrite() {
    if (QGuiApplication::platformName() != u"xcb") {
        QSKIP("needs an X display (./test runs one)");
    }
    SimWindow s;
    s.must(QStringLiteral("set DT100 4321"));
    s.window.session.setWatchList(*commands::parseWatchList(u"DT100,WR2:h,T0").list);
    s.window.show();
    s.window.start();
    QVERIFY(QTest::qWaitForWindowExposed(&s.window));
    s.window.showMonitor();
    panel::MonitorWindow& m = *s.window.monitor();
    QVERIFY(QTest::qWaitForWindowExposed(&m));
    QTableWidget* table = m.table();

    QTableWidgetItem* value = table->item(0, panel::MonitorWindow::ValueColumn);
    QTRY_COMPARE_WITH_TIMEOUT(value->text(), QStringLiteral("4321"), 5000);
    // Drawn: its cell lies within the table's visible part, in the text colour (not greyed).
    QVERIFY(table->viewport()->rect().contains(table->visualItemRect(value)));
    QCOMPARE(value->foreground().color(), table->palette().text().color());

    // Typed as an operator types it into the cell's editor (the one a double click or a key
    // opens), and ended with Enter. With no window manager on the display the window may not
    // hold the focus: the editor is found as the table's child and typed into.
    QTableWidgetItem* write = table->item(0, panel::MonitorWindow::WriteColumn);
    table->editItem(write);
    QLineEdit* editor = nullptr;
    QTRY_VERIFY((editor = table->viewport()->findChild<QLineEdit*>()) != nullptr);
    QTest::keyClicks(editor, QStringLiteral("-1234"));
    QTest::keyClick(editor, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(s.must(QStringLiteral("get DT100")), QStringLiteral("64302"), 3000);
    QTRY_COMPARE_WITH_TIMEOUT(value->text(), QStringLiteral("-1234"), 3000);
    QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.shown.join(u'\n')));
}

QTEST_MAIN(TestMonitorWindow)
#include "test_monitor_window.moc"
