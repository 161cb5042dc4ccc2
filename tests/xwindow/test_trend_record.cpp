// The trend window looking back: a record opened in place of the live view (its series against
// the file, a cut row, the files it refuses), each series on its own scale, the list and legend
// of many series, the series a new list drops, the cursors and their export, the colours.

#include "history/record.h"
#include "panel/trendwindow.h"
#include "wording/historytexts.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPushButton>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Time step between the made-up rows: row i lies at start + i * 333 ms. The cursor test writes out
// numbers that follow from it (3330 ms for row 10, 20.080 s between cursors), so they must change
// with it.
constexpr qint64 kCycleMs = 333;

// The parsed list is dereferenced without a check, so the text has to be one the parser accepts.
commands::WatchList watch(QStringView text) {
    return *commands::parseWatchList(text).list;
}

// Row i of a record over DT100 and DT101: DT100 counts, DT101 the square of i mod 50.
history::CycleSample row(qint64 start, int i) {
    history::CycleSample s;
    s.time = QDateTime::fromMSecsSinceEpoch(start + i * kCycleMs);
    s.run = true;
    s.dt = {{qint16(i), 0, 0, 0, 0}};
    // X0 is the lowest bit, so it changes with every row: 0 in even rows, 1 in odd ones.
    s.x = quint16(i & 1);
    s.y = 0;
    s.r = 0;
    // One value for each register, in the order of the watch list the row is used with. Row 57
    // gives 57 and 7 * 7 = 49.
    s.watched = {qint64(i), qint64((i % 50) * (i % 50))};
    return s;
}

// Writes the header, then rows 0 to rows - 1, then tail byte for byte, so that a test can end the
// file in the middle of a row. Returns the path, or an empty string if opening or writing fails.
// The file is closed when f goes out of scope, so its bytes are on disk before the caller opens
// it. The name is fixed: a second call with the same directory overwrites the first record.
QString writeRecord(const QTemporaryDir& dir, qint64 start, int rows, const QByteArray& tail = {}) {
    const commands::WatchList list = watch(u"DT100,DT101");
    QByteArray bytes = history::Record::header(list);
    for (int i = 0; i < rows; ++i) {
        bytes += history::Record::row(row(start, i), list);
    }
    bytes += tail;
    const QString path = dir.filePath(QStringLiteral("day.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size()) {
        return {};
    }
    return path;
}

// Sends a left press and release straight to the widget; both have been handled when this returns.
// The point is in the coordinates of that widget, which for a chart view has to be its viewport.
// The release carries no held buttons, since the left one is up by then.
void click(QWidget* on, QPoint at, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QMouseEvent press(QEvent::MouseButtonPress, at, on->mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, modifiers);
    QApplication::sendEvent(on, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, on->mapToGlobal(at), Qt::LeftButton,
                        Qt::NoButton, modifiers);
    QApplication::sendEvent(on, &release);
}

// CIE L*a*b* of an sRGB colour (D65).
std::array<double, 3> lab(const QColor& c) {
    // Undoes the sRGB gamma, as the matrix below holds for linear light only.
    const auto linear = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    const double r = linear(c.redF()), g = linear(c.greenF()), b = linear(c.blueF());
    // Dividing by the white point brings white to about 1 in x, y and z, which gives L* = 100 and
    // a* = b* = 0. The y row already sums to 1 and needs no divisor.
    const double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
    const double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
    // Cube root, with a straight line near black. For t = 0 the line gives 16 / 116, so black
    // comes out at L* = 0.
    const auto f = [](double t) {
        return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116;
    };
    return {116 * f(y) - 16, 500 * (f(x) - f(y)), 200 * (f(y) - f(z))};
}

} // namespace

// Each test gets a fresh session and window from init(). The record tests write a file with the
// formulas of row(), open it in the window and compare what is plotted with the same formulas. The
// others feed samples through addSample() and call redraw() themselves instead of waiting for the
// window to draw.
class TestTrendRecord : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void openedRecordIsTheFile();
    void cutLastRowSkipped();
    void refusedFilesLeaveTheViewAlone_data();
    void refusedFilesLeaveTheViewAlone();
    void ownScalesWhereOneWouldLieFlat();
    void droppedSeriesLeaveListAndLegend();
    void manySeriesKeepTheirNames();
    void cursorsAndTheirExport();
    void coloursStayApart();

private:
    // Declared before the window, which is built on a reference to it, so that the window is
    // destroyed first.
    std::unique_ptr<history::Session> session_;
    std::unique_ptr<panel::TrendWindow> window_;
};

void TestTrendRecord::init() {
    if (QGuiApplication::platformName() != u"xcb") {
        QSKIP("needs an X display (./test runs one)");
    }
    session_ = std::make_unique<history::Session>();
    window_ = std::make_unique<panel::TrendWindow>(*session_);
    window_->show();
    // The tests measure widget widths and click at places in the plot, which need a window that is
    // really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestTrendRecord::cleanup() {
    // The window goes first because it refers to the session.
    window_.reset();
    session_.reset();
}

void TestTrendRecord::openedRecordIsTheFile() {
    panel::TrendWindow& w = *window_;
    // The live list shares no register with the file, so the names listed tell which of the two is
    // in view.
    session_->setWatchList(watch(u"DT500"));
    QTemporaryDir dir;
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 86'400'000; // yesterday
    const QString path = writeRecord(dir, start, 400);
    // The returned failure converts to false when the record was read.
    QVERIFY(!w.openRecord(path));
    QVERIFY(w.showsRecord());
    QVERIFY(w.windowTitle().endsWith(u"day.csv"));
    // Its own series over its own times, the whole file in view.
    const history::TrendModel& m = w.model();
    QVERIFY(m.indexOf("DT100") >= 0 && m.indexOf("DT500") < 0);
    QCOMPARE(w.shownFrom(), *m.firstTime()); // the bucket that holds the first row
    // The range ends one millisecond past the last row: 399 * 333 = 132867, so start + 132868.
    QCOMPARE(w.shownTo(), start + 399 * kCycleMs + 1);
    // The first two rows, one after the square has wrapped (57 gives 49) and the last (399 gives
    // 49 * 49 = 2401).
    for (const int i : {0, 1, 57, 399}) {
        const qint64 t = start + i * kCycleMs;
        QCOMPARE(m.at(m.indexOf("DT100"), t)->min, i);
        QCOMPARE(m.at(m.indexOf("DT101"), t)->min, (i % 50) * (i % 50));
        QCOMPARE(m.at(m.indexOf("X0"), t)->min, i & 1);
    }
    QVERIFY(w.isSeriesListed("DT101") && !w.isSeriesListed("DT500"));
    QCOMPARE(w.plotted("DT100").first(), QPointF(double(start), 0));
    QCOMPARE(w.plotted("DT100").last(), QPointF(double(start + 399 * kCycleMs), 399));

    // Cycles go on into the live history, never into the record's plot.
    history::CycleSample live = row(QDateTime::currentMSecsSinceEpoch(), 1);
    // One value, for the live list's single DT500. No row of the file holds a negative value, so
    // -7 can only come from this cycle.
    live.watched = {qint64(-7)};
    w.addSample(live);
    w.redraw();
    QCOMPARE(w.plotted("DT100").last().x(), double(start + 399 * kCycleMs));
    QVERIFY(w.plotted("DT500").isEmpty());

    auto* back = w.findChild<QPushButton*>(QStringLiteral("showLive"));
    QVERIFY(back->isVisible());
    QTest::mouseClick(back, Qt::LeftButton);
    QVERIFY(!w.showsRecord() && !back->isVisible());
    QCOMPARE(w.windowTitle(), QStringLiteral("趋势"));
    QVERIFY(w.isSeriesListed("DT500") && !w.isSeriesListed("DT100"));
    // The cycle that came while the record was open is there once the live view returns.
    QCOMPARE(w.plotted("DT500").last().y(), -7.0);
}

void TestTrendRecord::cutLastRowSkipped() {
    panel::TrendWindow& w = *window_;
    QTemporaryDir dir;
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 3'600'000;
    const QByteArray cut =
        history::Record::row(row(start, 30), watch(u"DT100,DT101")).first(40); // killed mid-row
    // 30 whole rows, 0 to 29, and the first 40 bytes of row 30. A cut at the very end is no
    // failure: the record opens and ends at row 29.
    QVERIFY(!w.openRecord(writeRecord(dir, start, 30, cut)));
    QCOMPARE(*w.model().lastTime(), start + 29 * kCycleMs);
    QCOMPARE(w.plotted("DT100").last().y(), 29.0);
}

void TestTrendRecord::refusedFilesLeaveTheViewAlone_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("kind");
    QTest::addColumn<qint64>("line");
    const commands::WatchList list = watch(u"DT100,DT101");
    const QByteArray header = history::Record::header(list);
    const QByteArray good = history::Record::row(row(0, 1), list);
    using K = history::RecordReadFailureKind;
    QTest::newRow("another program's CSV")
        << QByteArray("a,b,c\r\n1,2,3\r\n") << int(K::NotARecord) << qint64(1);
    QTest::newRow("a broken row before the last")
        << header + good + good.first(30) + "\r\n" + good << int(K::BrokenRow) << qint64(3);
}

void TestTrendRecord::refusedFilesLeaveTheViewAlone() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, kind);
    QFETCH(qint64, line);
    panel::TrendWindow& w = *window_;
    session_->setWatchList(watch(u"DT500"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.csv"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size());
    // Closed so that the buffered bytes are in the file before the window reads it.
    f.close();
    const history::RecordReadFailure failure = w.openRecord(path);
    QCOMPARE(int(failure.kind), kind);
    QCOMPARE(failure.line, line);
    // Nothing of it drawn: the live view as it was.
    QVERIFY(!w.showsRecord());
    QCOMPARE(w.windowTitle(), QStringLiteral("趋势"));
    QVERIFY(w.isSeriesListed("DT500") && !w.isSeriesListed("DT100"));
    // The box names the file and the line.
    const QString box = wording::HistoryTexts::recordNotRead(path, failure);
    QVERIFY(box.contains(path) && box.contains(QString::number(line)));
}

void TestTrendRecord::ownScalesWhereOneWouldLieFlat() {
    panel::TrendWindow& w = *window_;
    session_->setWatchList(watch(u"DT100,DT200:h"));
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 60'000;
    for (int i = 0; i < 100; ++i) {
        history::CycleSample s = row(start, i);
        s.dt = {{0, 0, 0, 0, 0}};
        s.watched = {qint64(i % 10), qint64(0xBEEF)}; // 0..9 beside a constant 48879
        w.addSample(s);
    }
    w.redraw();
    // On one common axis 0..9 would take about 0.02 % of the height beside 48879, so the window
    // has chosen separate scales by itself.
    QVERIFY(w.ownScales());
    QCOMPARE(w.seriesListText("DT100"), QStringLiteral("DT100  0…9"));
    // The range is written in the register's own format, here hex.
    QCOMPARE(w.seriesListText("DT200"), QStringLiteral("DT200  BEEF…BEEF"));
    // Lets pending layout work finish before the width is measured.
    QApplication::processEvents();
    const auto* box = w.findChild<QCheckBox*>(QStringLiteral("show_DT200"));
    QVERIFY2(box->width() >= box->sizeHint().width(),
             qPrintable(QStringLiteral("%1 < %2").arg(box->width()).arg(box->sizeHint().width())));
    // The plotted values stay the readings; only where they are drawn changes.
    QCOMPARE(w.plotted("DT100").last().y(), 9.0);
    // The operator's choice holds from then on.
    auto* own = w.findChild<QCheckBox*>(QStringLiteral("ownScales"));
    QVERIFY(own->isChecked());
    own->click();
    // The data still call for separate scales; the redraw must not switch them back on.
    w.redraw();
    QVERIFY(!w.ownScales());
    QCOMPARE(w.seriesListText("DT100"), QStringLiteral("DT100"));
    // Alike magnitudes share one axis.
    window_ = std::make_unique<panel::TrendWindow>(*session_);
    for (int i = 0; i < 100; ++i) {
        history::CycleSample s = row(start, i);
        s.dt = {{qint16(i), qint16(100 - i), 0, 0, 0}};
        s.watched = {qint64(i), qint64(2 * i)};
        window_->addSample(s);
    }
    // Without the three registers that stay at 0, the fixed and watched registers left in view
    // reach about 100 to 200.
    window_->setSeriesShown("DT2", false);
    window_->setSeriesShown("DT3", false);
    window_->setSeriesShown("DT4", false);
    window_->redraw();
    QVERIFY(!window_->ownScales());
}

void TestTrendRecord::droppedSeriesLeaveListAndLegend() {
    panel::TrendWindow& w = *window_;
    session_->setWatchList(watch(u"DT100,DT200,DT300,DT400"));
    // Frames count from 0, so frame 1 is the second one.
    session_->refuseFrame(1, 61); // DT200, alone in its frame, is left out
    QCOMPARE(w.seriesListText("DT200"), QStringLiteral("DT200（PLC 拒绝）"));
    const auto* shownBox = w.findChild<QCheckBox*>(QStringLiteral("show_DT200"));
    QVERIFY(shownBox->width() >= shownBox->sizeHint().width()); // the mark is not cut
    w.addSample(row(QDateTime::currentMSecsSinceEpoch(), 3));
    w.redraw();

    session_->setWatchList(watch(u"DT100,DT200"));
    w.redraw();
    QVERIFY(w.isSeriesListed("DT100") && w.isSeriesListed("DT200"));
    QVERIFY(!w.isSeriesListed("DT300") && !w.isSeriesListed("DT400"));
    // findChild also finds hidden children, so the box has to be gone from the window, not just
    // out of sight.
    QVERIFY(!w.findChild<QCheckBox*>(QStringLiteral("show_DT300")));
    QVERIFY(w.plotted("DT300").isEmpty());
    QStringList legend;
    for (QLegendMarker* marker : w.chart()->legend()->markers()) {
        // Counts only what can be seen in the legend: the marker and its series must both be
        // visible.
        if (marker->isVisible() && marker->series()->isVisible()) {
            legend.append(marker->label());
        }
    }
    QVERIFY(!legend.contains("DT300") && !legend.contains("DT400"));
    // A new list is tried afresh: no mark until the PLC refuses again.
    QCOMPARE(w.seriesListText("DT200"), QStringLiteral("DT200"));
    session_->refuseFrame(1, 61);
    QCOMPARE(w.seriesListText("DT200"), QStringLiteral("DT200（PLC 拒绝）"));
}

void TestTrendRecord::manySeriesKeepTheirNames() {
    panel::TrendWindow& w = *window_;
    session_->setWatchList(watch(u"DT1600-DT1700"));
    history::CycleSample s = row(QDateTime::currentMSecsSinceEpoch(), 1);
    // The range includes both ends, 1700 - 1600 + 1 = 101 registers, and each needs a value.
    s.watched.assign(101, qint64(5));
    w.addSample(s);
    w.redraw();
    // Too many for the chart's legend: the list, each entry whole with its colour, is the legend.
    QVERIFY(!w.chartLegendShown());
    for (const QString name : {"DT1600", "DT1650", "DT1700"}) {
        const auto* box = w.findChild<QCheckBox*>(QStringLiteral("show_") + name);
        QVERIFY(box && !box->icon().isNull());
        QVERIFY(box->width() >= box->sizeHint().width());
    }
    session_->setWatchList(watch(u"DT100,DT101"));
    w.redraw();
    QVERIFY(w.chartLegendShown());
}

void TestTrendRecord::cursorsAndTheirExport() {
    panel::TrendWindow& w = *window_;
    QTemporaryDir dir;
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - 3'600'000;
    QVERIFY(!w.openRecord(writeRecord(dir, start, 300)));
    // With the five fixed registers hidden, the cursor text and the export deal with DT100 and
    // DT101.
    w.setSeriesShown("DT0", false);
    for (const char* fixed : {"DT1", "DT2", "DT3", "DT4"}) {
        w.setSeriesShown(fixed, false);
    }
    QVERIFY(w.cursorText().isEmpty());
    // A click places A, shift+click B, where the pointer is on the time axis.
    QWidget* plot = w.chartView()->viewport();
    const QRectF area = w.chart()->plotArea();
    // Turns a share of the plot's width, 0 at the left edge and 1 at the right, into a viewport
    // point at mid-height, going from chart to scene to view.
    const auto at = [&](double share) {
        return w.chartView()->mapFromScene(
            w.chart()->mapToScene(QPointF(area.left() + share * area.width(), area.center().y())));
    };
    click(plot, at(0.25));
    click(plot, at(0.75), Qt::ShiftModifier);
    QVERIFY(w.cursorTime(panel::TrendWindow::Cursor::A) <
            w.cursorTime(panel::TrendWindow::Cursor::B));
    // Exact times for the values: row 10 and row 70.
    w.placeCursor(panel::TrendWindow::Cursor::A, start + 10 * kCycleMs);
    // B stands 100 ms after row 70 and still reads that row: 70 and 20 * 20 = 400. The time
    // between the cursors is their own, 60 * 333 + 100 = 20080 ms, not that between the rows.
    w.placeCursor(panel::TrendWindow::Cursor::B, start + 70 * kCycleMs + 100);
    const QStringList lines = w.cursorText().split(u'\n');
    QCOMPARE(lines.size(), 3);
    // The wide space after the 10 is part of the match, so that 100 or 105 would not pass for it.
    QVERIFY(lines[0].contains(u"DT100 10　") && lines[0].contains(u"DT101 100"));
    QVERIFY(lines[1].contains(u"DT100 70　") && lines[1].contains(u"DT101 400"));
    QVERIFY2(lines[2].contains(u"20.080") && lines[2].contains(u"ΔDT100 +60") &&
                 lines[2].contains(u"ΔDT101 +300"),
             qPrintable(lines[2]));
    QCOMPARE(w.findChild<QLabel*>(QStringLiteral("cursors"))->text(), w.cursorText());

    const QString csv = dir.filePath(QStringLiteral("shown.csv"));
    QVERIFY(w.exportCsv(csv));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // 3330 ms is row 10, where cursor A was placed.
    const QByteArray a = history::Record::timeText(QDateTime::fromMSecsSinceEpoch(start + 3330));
    QVERIFY(text.contains("\r\ncursor,time,series,value\r\n"));
    QVERIFY(text.contains("A," + a + ",DT100,10\r\n"));
    QVERIFY(text.contains("B-A,20.080,DT101,+300\r\n"));
    const QString png = dir.filePath(QStringLiteral("shown.png"));
    QVERIFY(w.exportPng(png));
    // The picture carries the cursors' lines under the plot.
    QVERIFY(QImage(png).height() > w.chartView()->height());

    // A right click takes both cursors away. It is written out because click() sends the left
    // button only.
    QMouseEvent press(QEvent::MouseButtonPress, at(0.5), plot->mapToGlobal(at(0.5)),
                      Qt::RightButton, Qt::RightButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at(0.5), plot->mapToGlobal(at(0.5)),
                        Qt::RightButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(plot, &release);
    QVERIFY(w.cursorText().isEmpty() && !w.cursorTime(panel::TrendWindow::Cursor::A));
}

void TestTrendRecord::coloursStayApart() {
    double closest = 1e9;
    QString pair;
    for (int i = 0; i < panel::TrendWindow::kDistinctColors; ++i) {
        for (int j = i + 1; j < panel::TrendWindow::kDistinctColors; ++j) {
            const auto a = lab(panel::TrendWindow::seriesColor(i));
            const auto b = lab(panel::TrendWindow::seriesColor(j));
            // Straight-line distance in L*a*b*: two colours with equal a* and b* and L* of 40 and
            // 70 are 30 apart, just enough for the check at the end.
            const double d = std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]);
            if (d < closest) {
                // The closest pair is kept so that a failure can name it.
                closest = d;
                pair = QStringLiteral("%1 and %2").arg(i).arg(j);
            }
        }
        // Dark enough to read on the white plot.
        QVERIFY2(lab(panel::TrendWindow::seriesColor(i))[0] <= 72, qPrintable(QString::number(i)));
    }
    QVERIFY2(closest >= 30, qPrintable(pair + QStringLiteral(": %1").arg(closest)));
}

// The moc output is included below because the Q_OBJECT class is defined in this source file and
// not in a header.
QTEST_MAIN(TestTrendRecord)
#include "test_trend_record.moc"
