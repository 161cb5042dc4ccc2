// Every area and format against fp0sim (a C32, which has file registers) on a real pty: the frame
// that reads the entry, the value the monitor shows, the record's cell, the trend's point, and a
// write from the monitor table with its frame and its verdict.
#include "simwindow.h"

#include "commands/watchlist.h"
#include "panel/monitorwindow.h"
#include "panel/trendwindow.h"
#include "wording/wording.h"

#include <QFile>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A cell whose item does not exist yet reads as an empty string, so a polling comparison can go on
// instead of dereferencing null.
QString cellText(panel::MonitorWindow& m, int row, int column) {
    const QTableWidgetItem* item = m.table()->item(row, column);
    return item ? item->text() : QString();
}

// The last whole row of the record, by column name.
QHash<QString, QString> lastRow(const QString& path) {
    QFile f(path);
    // The record may not exist yet when the test polls. An empty hash makes contains(name) false,
    // and the poll tries again.
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    // Trimming the whole text first drops the final line break, so the last piece after the split
    // is a row and not an empty string.
    const QList<QByteArray> lines = f.readAll().trimmed().split('\n');
    // The header alone is no row yet.
    if (lines.size() < 2) {
        return {};
    }
    // Trimming each line also takes off a carriage return left by the split at the line feed. The
    // cells are cut at bare commas, so this reads only records whose cells hold no comma or
    // quoting.
    const QList<QByteArray> names = lines.first().trimmed().split(',');
    const QList<QByteArray> cells = lines.last().trimmed().split(',');
    QHash<QString, QString> row;
    // Goes as far as the shorter of the two lines, so a column that has no cell in the last row is
    // left out of the hash.
    for (qsizetype i = 0; i < names.size() && i < cells.size(); ++i) {
        row.insert(QString::fromUtf8(names[i]), QString::fromUtf8(cells[i]));
    }
    return row;
}

} // namespace

// Each data row gets its own simulator, window and record, so no row depends on what an earlier
// one wrote.
class TestAreasSim : public QObject {
    Q_OBJECT
private slots:
    void everyAreaAndFormat_data();
    void everyAreaAndFormat();
};

// Frames are given without check code and carriage return, as received() cuts them. A read names
// the first and last address, so a 32-bit entry at DT110 reads 00110 to 00111. Written words go
// low byte first, and the low word of a pair goes before the high one.
void TestAreasSim::everyAreaAndFormat_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("held");      // fp0sim's "set" before the window starts
    QTest::addColumn<QString>("readFrame"); // the frame text that reads it (merged alone)
    QTest::addColumn<QString>("shown");     // the monitor's value and the record's cell
    QTest::addColumn<double>("plotted");    // the trend's point; nan: none
    QTest::addColumn<QString>("typed");     // written from the monitor table
    QTest::addColumn<QString>("writeFrame");
    QTest::addColumn<int>("refusedWith"); // 0: the write holds and shows
    QTest::addColumn<QString>("after");   // the value shown after the write
    // NaN equals nothing, itself included, so the test asks qIsNaN instead of comparing.
    const double none = qQNaN();
    // 65531 is 65536 - 5, shown as -5. The written -7 is 0xFFF9, sent as F9FF.
    QTest::newRow("DT signed") << "DT100"
                               << "DT100 65531"
                               << "%01#RDD0010000100"
                               << "-5" << -5.0 << "-7"
                               << "%01#WDD0010000100F9FF" << 0 << "-7";
    QTest::newRow("DT unsigned") << "DT101:u"
                                 << "DT101 65535"
                                 << "%01#RDD0010100101"
                                 << "65535" << 65535.0 << "1"
                                 << "%01#WDD00101001010100" << 0 << "1";
    // Hex is plotted as the unsigned word: 0xBEEF is 48879. Lower-case input is taken and shown
    // again in capitals.
    QTest::newRow("DT hex") << "DT102:h"
                            << "DT102 0xBEEF"
                            << "%01#RDD0010200102"
                            << "BEEF" << 48879.0 << "00ff"
                            << "%01#WDD0010200102FF00" << 0 << "00FF";
    // The leftmost digit is bit 15: the typed value is 0x8000, sent as 0080.
    QTest::newRow("DT binary") << "DT103:b"
                               << "DT103 5"
                               << "%01#RDD0010300103"
                               << "0000000000000101" << 5.0 << "1000000000000000"
                               << "%01#WDD00103001030080" << 0 << "1000000000000000";
    // The four hex digits are read as decimal ones, so 0x1234 plots as 1234 and not as 4660.
    QTest::newRow("DT bcd") << "DT104:bcd"
                            << "DT104 0x1234"
                            << "%01#RDD0010400104"
                            << "1234" << 1234.0 << "9876"
                            << "%01#WDD00104001047698" << 0 << "9876";
    // A and B are no decimal digits, so the held word has no value: an empty cell and no point.
    // Typing 12AB is turned down before sending. The empty writeFrame selects that branch, which
    // returns before "after" is used.
    QTest::newRow("DT not bcd") << "DT105:bcd"
                                << "DT105 0x12AB"
                                << "%01#RDD0010500105"
                                << "" << none << "12AB"
                                << "" << 0 << "";
    // 4294867296 is 2^32 - 100000. The written 2147483647 is 0x7FFFFFFF, whose top byte 7F goes
    // last.
    QTest::newRow("DT pair") << "DT110:d32"
                             << "DDT110 4294867296"
                             << "%01#RDD0011000111"
                             << "-100000" << -100000.0 << "2147483647"
                             << "%01#WDD0011000111FFFFFF7F" << 0 << "2147483647";
    QTest::newRow("DT unsigned pair") << "DT112:u32"
                                      << "DDT112 4294967295"
                                      << "%01#RDD0011200113"
                                      << "4294967295" << 4294967295.0 << "0"
                                      << "%01#WDD001120011300000000" << 0 << "0";
    // A short input is padded when shown: 1 goes out as 01000000 and comes back as eight digits.
    QTest::newRow("DT hex pair") << "DT114:h32"
                                 << "DDT114 0xDEADBEEF"
                                 << "%01#RDD0011400115"
                                 << "DEADBEEF" << 3735928559.0 << "1"
                                 << "%01#WDD001140011501000000" << 0 << "00000001";
    // 0x40600000 is the single-precision pattern of 3.5, and -0.5 is 0xBF000000, sent as 000000BF.
    QTest::newRow("DT float") << "DT116:f"
                              << "DDT116 0x40600000"
                              << "%01#RDD0011600117"
                              << "3.5" << 3.5 << "-0.5"
                              << "%01#WDD0011600117000000BF" << 0 << "-0.5";
    QTest::newRow("LD") << "LD5"
                        << "LD5 42"
                        << "%01#RDL0000500005"
                        << "42" << 42.0 << "43"
                        << "%01#WDL00005000052B00" << 0 << "43";
    QTest::newRow("FL") << "FL7:h"
                        << "FL7 0xA5"
                        << "%01#RDF0000700007"
                        << "00A5" << 165.0 << "5A"
                        << "%01#WDF00007000075A00" << 0 << "005A";
    QTest::newRow("WR") << "WR3:h"
                        << "WR3 0x1234"
                        << "%01#RCCR00030003"
                        << "1234" << 4660.0 << "8001"
                        << "%01#WCCR000300030180" << 0 << "8001";
    QTest::newRow("WL") << "WL2"
                        << "WL2 7"
                        << "%01#RCCL00020002"
                        << "7" << 7.0 << "8"
                        << "%01#WCCL000200020800" << 0 << "8";
    // The format can hold 4, so the frame does go out. The PLC refuses it with code 61, and the
    // monitor must still show 3.
    QTest::newRow("WX refused") << "WX1"
                                << "WX1 3"
                                << "%01#RCCX00010001"
                                << "3" << 3.0 << "4"
                                << "%01#WCCX000100010400" << 61 << "3";
    QTest::newRow("SV") << "SV3"
                        << "SV3 200"
                        << "%01#RS00030003"
                        << "200" << 200.0 << "250"
                        << "%01#WS00030003FA00" << 0 << "250";
    QTest::newRow("EV") << "EV4:u"
                        << "EV4 9"
                        << "%01#RK00040004"
                        << "9" << 9.0 << "10"
                        << "%01#WK000400040A00" << 0 << "10";
    // The last digit of a contact is its bit in hex, the rest its word: Y1F is bit 15 of WY1,
    // hence 0x8000. A contact's write frame ends in the new state, 0 or 1.
    QTest::newRow("Y contact") << "Y1F"
                               << "WY1 0x8000"
                               << "%01#RCP1Y001F"
                               << "1" << 1.0 << "0"
                               << "%01#WCSY001F0" << 0 << "0";
    QTest::newRow("R contact") << "R1A"
                               << "WR1 0"
                               << "%01#RCP1R001A"
                               << "0" << 0.0 << "1"
                               << "%01#WCSR001A1" << 0 << "1";
    // L2A is bit 10 of WL2, and 1 << 10 is 0x400.
    QTest::newRow("L contact") << "L2A"
                               << "WL2 0x400"
                               << "%01#RCP1L002A"
                               << "1" << 1.0 << "0"
                               << "%01#WCSL002A0" << 0 << "0";
    // Nothing is set beforehand: the simulator itself must report this relay as on.
    QTest::newRow("special relay") << "R9010"
                                   << ""
                                   << "%01#RCP1R9010"
                                   << "1" << 1.0 << "0"
                                   << "%01#WCSR90100" << 61 << "1";
    QTest::newRow("X contact refused") << "X1F"
                                       << "WX1 0x8000"
                                       << "%01#RCP1X001F"
                                       << "1" << 1.0 << "0"
                                       << "%01#WCSX001F0" << 61 << "1";
    QTest::newRow("T contact refused") << "T3"
                                       << ""
                                       << "%01#RCP1T0003"
                                       << "0" << 0.0 << "1"
                                       << "%01#WCST00031" << 61 << "0";
}

void TestAreasSim::everyAreaAndFormat() {
    QFETCH(QString, entry);
    QFETCH(QString, held);
    QFETCH(QString, readFrame);
    QFETCH(QString, shown);
    QFETCH(double, plotted);
    QFETCH(QString, typed);
    QFETCH(QString, writeFrame);
    QFETCH(int, refusedWith);
    QFETCH(QString, after);

    SimWindow s({QStringLiteral("--model"), QStringLiteral("C32")});
    // The held value, the watch list and the record are all in place before start(), so the
    // window's reads find the value already there.
    if (!held.isEmpty()) {
        s.must(QStringLiteral("set ") + held);
    }
    const commands::WatchParse parsed = commands::parseWatchList(entry);
    QVERIFY(parsed.list);
    s.window.session.setWatchList(*parsed.list);
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("r.csv"));
    QVERIFY(!s.window.session.startRecord(record));
    s.window.start();
    panel::MonitorWindow& m = *s.window.monitor();
    // This name is the key to the record's column, the trend's series and the contact's buttons.
    const QString name = s.window.session.watchList()[0].name();

    // Read, shown, recorded, plotted.
    QTRY_VERIFY_WITH_TIMEOUT(s.received().contains(readFrame), 5000);
    // Later lines rely on this wait: the record's cell is compared without a retry, and lastTime()
    // is dereferenced unchecked.
    QTRY_VERIFY_WITH_TIMEOUT(
        lastRow(record).contains(name) && s.window.trend()->model().cycles() > 1, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(cellText(m, 0, panel::MonitorWindow::ValueColumn), shown, 3000);
    QCOMPARE(lastRow(record).value(name), shown);
    const history::TrendModel& model = s.window.trend()->model();
    const int series = model.indexOf(name);
    QVERIFY(series >= 0);
    const std::optional<history::Column> point = model.at(series, *model.lastTime());
    if (qIsNaN(plotted)) {
        QVERIFY(!point);
    } else {
        QVERIFY(point);
        QCOMPARE(model.plotValue(series, point->max), plotted);
    }
    // No box may be open before the write, since the checks below count boxes from zero.
    QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.shown.join(u'\n')));

    // Written from the table: its frame once, then its verdict.
    const qsizetype before = s.received().size();
    if (s.window.session.watchList()[0].isContact()) { // a contact: its 置位 or 复位 button
        auto* button = m.findChild<QPushButton*>(
            (typed == u"1" ? QStringLiteral("set_") : QStringLiteral("reset_")) + name);
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
    } else {
        // Setting the item's text signals a change of the item, which stands in for a user's edit.
        m.table()->item(0, panel::MonitorWindow::WriteColumn)->setText(typed);
    }
    if (writeFrame.isEmpty()) { // the format cannot hold it: nothing sent
        // Compared without waiting: the box must be there by the time setText() returns.
        QCOMPARE(s.messages.shown.size(), 1);
        // Leaves time for a frame sent late to reach the trace. The write commands in this table
        // start with W after the #, the reads with R.
        QTest::qWait(300);
        for (const QString& f : s.received().mid(before)) {
            QVERIFY2(!f.contains(u"#W"), qPrintable(f));
        }
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(s.received().mid(before).count(writeFrame), 1, 3000);
    if (refusedWith) {
        QTRY_COMPARE_WITH_TIMEOUT(s.messages.shown.size(), 1, 3000);
        // The box must name the PLC's code, not just report a failure.
        QVERIFY2(s.messages.shown[0].contains(QString::number(refusedWith)),
                 qPrintable(s.messages.shown[0]));
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(cellText(m, 0, panel::MonitorWindow::ValueColumn), after, 3000);
        QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.shown.join(u'\n')));
    }
    // A repeated frame would show only after the first, so the count is taken again after a pause.
    // In the refused rows "after" equals "shown", so the last check proves that the old value
    // stayed.
    QTest::qWait(300);
    QCOMPARE(s.received().mid(before).count(writeFrame), 1); // never twice
    QCOMPARE(cellText(m, 0, panel::MonitorWindow::ValueColumn), after);
}

// The widgets need a QApplication, which this macro creates and a guiless main would not.
QTEST_MAIN(TestAreasSim)
#include "test_areas_sim.moc"
