// The monitor table against fp0sim on a real pty: a watched entry's value on screen as the PLC
// holds it, a write from the table that reaches the PLC once and shows in the next cycle, a value
// the format cannot hold that sends nothing, and entries added and removed there changing the
// one list that the cycle reads.
#include "simwindow.h"

#include "commands/watchlist.h"
#include "panel/monitorwindow.h"
#include "panel/trendwindow.h"
#include "wording/historytexts.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace {

// The text must parse: the result's list is dereferenced unchecked, so pass only literals known to
// be valid.
commands::WatchList listOf(const char* text) {
    return *commands::parseWatchList(QString::fromLatin1(text)).list;
}

// A cell with no item yet reads as empty, just like a blank one, so the polling checks below can
// start before the table is filled.
QString cellText(panel::MonitorWindow& m, int row, int column) {
    const QTableWidgetItem* item = m.table()->item(row, column);
    return item ? item->text() : QString();
}

} // namespace

class TestMonitorSim : public QObject {
    Q_OBJECT
private slots:
    void valuesAndWritesThroughTheTable();
    void aValueTheFormatCannotHoldSendsNothing_data();
    void aValueTheFormatCannotHoldSendsNothing();
    void entriesAddedAndRemovedChangeTheOneList();
};

// Table rows follow the order of the watch list: row 0 is DT100, row 1 DT200 and row 2 the pair
// from DT300.
void TestMonitorSim::valuesAndWritesThroughTheTable() {
    SimWindow s;
    s.must(QStringLiteral("set DT100 1234"));
    s.must(QStringLiteral("set DT200 48879")); // 0xBEEF
    s.window.session.setWatchList(listOf("DT100,DT200:h,DT300:d32"));
    s.window.start();
    s.window.showMonitor();
    panel::MonitorWindow& m = *s.window.monitor();
    QCOMPARE(m.table()->rowCount(), 3);
    QCOMPARE(cellText(m, 1, panel::MonitorWindow::NameColumn), QStringLiteral("DT200"));
    QCOMPARE(cellText(m, 1, panel::MonitorWindow::FormatColumn), QStringLiteral(":h"));
    QCOMPARE(cellText(m, 2, panel::MonitorWindow::FormatColumn), QStringLiteral(":d32"));
    // Only row 0 is waited for. Row 1 is compared at once afterwards, so both values have to
    // arrive with the same cycle.
    QTRY_COMPARE_WITH_TIMEOUT(cellText(m, 0, panel::MonitorWindow::ValueColumn),
                              QStringLiteral("1234"), 5000);
    QCOMPARE(cellText(m, 1, panel::MonitorWindow::ValueColumn), QStringLiteral("BEEF"));

    // -100000 to the pair DT300-DT301: low word first, each word's low byte first.
    const qsizetype before = s.received().size();
    // Setting the item's text stands in for typing: no editor opens and no key is pressed, so the
    // write has to follow from the change of the cell itself.
    m.table()->item(2, panel::MonitorWindow::WriteColumn)->setText(QStringLiteral("-100000"));
    QTRY_COMPARE_WITH_TIMEOUT(cellText(m, 2, panel::MonitorWindow::ValueColumn),
                              QStringLiteral("-100000"), 5000);
    // The reply is an unsigned decimal, 4294867296 for -100000. toUInt() takes it and the cast
    // restores the sign; toInt() would overflow and give 0.
    QCOMPARE(static_cast<qint32>(s.must(QStringLiteral("get DDT300")).toUInt()), -100000);
    // 0xFFFE7960 is 2^32 - 100000, written here high word first: FFFE belongs to DT301 and 7960 to
    // DT300. In the order described above, the bytes are 60 79 FE FF.
    const QString write = protocol::writeRegisters(300, 301, u"FFFE7960").text;
    QCOMPARE(s.received().mid(before).count(write), 1); // once
    QCOMPARE(cellText(m, 2, panel::MonitorWindow::WriteColumn), QString());
    QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.shown.join(u'\n')));
}

void TestMonitorSim::aValueTheFormatCannotHoldSendsNothing_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<QString>("typed");
    // One past the largest signed 16-bit value, 32767; an entry without a suffix is signed
    // decimal.
    QTest::newRow("above a signed word") << "DT100"
                                         << "32768";
    QTest::newRow("a fraction") << "DT100"
                                << "1.5";
    QTest::newRow("below an unsigned word") << "DT100:u"
                                            << "-1";
    QTest::newRow("five hex digits") << "DT100:h"
                                     << "1FFFF";
    QTest::newRow("not hex") << "DT100:h"
                             << "12G";
    // 2^31, one past the largest signed 32-bit value. It would fit an unsigned pair, so this row
    // pins down that d32 is signed.
    QTest::newRow("beyond the pair") << "DT100:d32"
                                     << "2147483648";
    QTest::newRow("words") << "DT100"
                           << "ten";
}

void TestMonitorSim::aValueTheFormatCannotHoldSendsNothing() {
    QFETCH(QString, list);
    QFETCH(QString, typed);
    SimWindow s;
    s.window.session.setWatchList(*commands::parseWatchList(list).list);
    s.window.start();
    panel::MonitorWindow& m = *s.window.monitor();
    // A value on screen proves that the link is up and polling; without it, finding no write frame
    // later would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!cellText(m, 0, panel::MonitorWindow::ValueColumn).isEmpty(), 5000);
    const qsizetype before = s.received().size();
    m.table()->item(0, panel::MonitorWindow::WriteColumn)->setText(typed);
    // There is no wait here: the refusal has to be shown before setText() returns.
    QCOMPARE(s.messages.shown.size(), 1);
    QCOMPARE(s.messages.shown[0],
             wording::HistoryTexts::valueRefused(s.window.session.watchList()[0], typed));
    QTest::qWait(400); // a cycle and more
    // Looks for a register write of any kind, not just one to DT100, among the frames heard since
    // the cell was set.
    for (const QString& frame : s.received().mid(before)) {
        QVERIFY2(!frame.contains(u"#WD"), qPrintable(frame));
    }
    QCOMPARE(cellText(m, 0, panel::MonitorWindow::WriteColumn), typed); // kept, to be mended
}

void TestMonitorSim::entriesAddedAndRemovedChangeTheOneList() {
    SimWindow s;
    s.must(QStringLiteral("set DT400 7"));
    s.window.session.setWatchList(listOf("DT100"));
    s.window.start();
    s.window.showMonitor();
    panel::MonitorWindow& m = *s.window.monitor();
    auto* edit = m.findChild<QLineEdit*>(QStringLiteral("entryEdit"));
    auto* add = m.findChild<QPushButton*>(QStringLiteral("addEntry"));
    auto* remove = m.findChild<QPushButton*>(QStringLiteral("removeEntry"));
    // findChild() returns null when no child has that name and type, so this stops the test before
    // a null pointer is used.
    QVERIFY(edit && add && remove);

    edit->setText(QStringLiteral("DT400:u"));
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(s.window.session.watchList(), listOf("DT100,DT400:u"));
    // The trend window has to follow the session's list too, although the entry was added in the
    // monitor.
    QCOMPARE(s.window.trend()->watchList(), s.window.session.watchList());
    QTRY_COMPARE_WITH_TIMEOUT(cellText(m, 1, panel::MonitorWindow::ValueColumn),
                              QStringLiteral("7"), 5000);

    // An entry that overlaps one watched: refused, the list stays.
    edit->setText(QStringLiteral("DT99:d32"));
    // A d32 entry takes two registers, so DT99:d32 covers DT99 and DT100, and DT100 is already
    // watched.
    QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(s.messages.shown.size(), 1);
    QCOMPARE(s.window.session.watchList(), listOf("DT100,DT400:u"));

    // Removal acts on the selected row; row 0 is DT100, which leaves DT400:u alone in the list.
    m.table()->selectRow(0);
    QTest::mouseClick(remove, Qt::LeftButton);
    QCOMPARE(s.window.session.watchList(), listOf("DT400:u"));
    QCOMPARE(m.table()->rowCount(), 1);
    const qsizetype before = s.received().size();
    QTest::qWait(400);
    for (const QString& frame : s.received().mid(before)) {
        // The register number has five digits in a read frame, so this text matches a read that
        // starts at DT100.
        QVERIFY2(!frame.contains(u"RDD00100"), qPrintable(frame)); // DT100 is no longer read
    }
}

// These tests open real widgets, so they need the full application object that QTEST_MAIN creates.
QTEST_MAIN(TestMonitorSim)
#include "test_monitor_sim.moc"
