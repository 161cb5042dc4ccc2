// The trend window on a real display: fed cycles, the plot moves; pause holds it; spans, zoom and
// pan set the time axis; check boxes show and hide series; contacts draw as steps; the value under
// the pointer; export of what is shown.

#include "panel/trendwindow.h"
#include "wording/historytexts.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Time between two fed cycles. The spans below follow from it: 60 cycles reach over about 20 s,
// 600 over about 200 s.
constexpr qint64 kCycleMs = 333;

class Feeder {
public:
    explicit Feeder(panel::TrendWindow& w) : window_(w) {}
    // n cycles, DT0 counting up from its last value, X0 toggling every cycle.
    void feed(int n, std::vector<std::optional<qint64>> watched = {}) {
        for (int i = 0; i < n; ++i) {
            history::CycleSample s;
            s.time = QDateTime::fromMSecsSinceEpoch(t_);
            s.run = true;
            s.dt = {{qint16(dt0_), 2, 3, 4, 5}};
            s.x = quint16(dt0_ & 1);
            s.y = 0;
            s.r = 0;
            s.watched = watched;
            window_.addSample(s);
            t_ += kCycleMs;
            ++dt0_;
        }
    }
    qint64 lastTime() const { return t_ - kCycleMs; }
    int lastDt0() const { return dt0_ - 1; }

private:
    panel::TrendWindow& window_;
    // Starts an hour back, so that even 610 cycles, some 203 s, end well before the present. The
    // expected right edge of the plot then comes from the newest cycle and cannot be met by the
    // clock.
    qint64 t_ = QDateTime::currentMSecsSinceEpoch() - 3'600'000;
    int dt0_ = 0;
};

// One notch is 120 units of angle delta, positive for turning away from the user. sendEvent
// delivers before it returns, so the caller can check the new range on the next line.
void wheel(QWidget* on, QPoint at, int notches) {
    QWheelEvent e(at, on->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(on, &e);
}

void mouse(QWidget* on, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
    // A move has no button that caused it; a button held during a drag is given in buttons
    // instead. For a release, the caller passes no buttons, since the left one is already up.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, at, on->mapToGlobal(at), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(on, &e);
}

QPoint plotCentre(panel::TrendWindow& w) {
    const QRectF area = w.chart()->plotArea();
    return w.chartView()->mapFromScene(w.chart()->mapToScene(area.center()));
}

} // namespace

class TestTrendWindow : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void plotMovesAsCyclesCome();
    void pauseHoldsThePlot();
    void hiddenDrawsOnShow();
    void spans();
    void zoomAndPanTheTimeAxis();
    void checkBoxesShowAndHide();
    void contactsAsSteps();
    void valueUnderThePointer();
    void watchedRegisterInItsFormat();
    void fixedRegisterWatchedInAnotherFormat();
    void exportWhatIsShown();
    void statusLine();
    void watchListEntry();
    void refusedRegisterAndRecordButtons();

private:
    // What the window follows, fresh for each test; the tests change it as the panel would.
    std::unique_ptr<history::Session> session_;
    std::unique_ptr<panel::TrendWindow> window_;
};

void TestTrendWindow::init() {
    if (QGuiApplication::platformName() != u"xcb") {
        QSKIP("needs an X display (./test runs one)");
    }
    session_ = std::make_unique<history::Session>();
    window_ = std::make_unique<panel::TrendWindow>(*session_);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
    QCOMPARE(window_->windowTitle(), QStringLiteral("趋势"));
}

void TestTrendWindow::cleanup() {
    window_.reset();
    session_.reset();
}

void TestTrendWindow::plotMovesAsCyclesCome() {
    panel::TrendWindow& w = *window_;
    Feeder feed(w);
    feed.feed(60);
    // The window draws itself shortly after the cycles, without being asked.
    QTRY_VERIFY_WITH_TIMEOUT(!w.plotted("DT0").isEmpty(), 2000);
    QCOMPARE(w.plotted("DT0").last().y(), double(feed.lastDt0()));
    QCOMPARE(w.shownTo() - w.shownFrom(), 60'000);
    const qint64 toBefore = w.shownTo();
    QTest::qWait(50);
    const QImage before = w.chartView()->grab().toImage();
    feed.feed(90);
    QTRY_VERIFY_WITH_TIMEOUT(w.plotted("DT0").last().y() == double(feed.lastDt0()), 2000);
    QCOMPARE(w.shownTo(), feed.lastTime() + 1);
    QVERIFY(w.shownTo() - toBefore == 90 * kCycleMs);
    const auto* axis = qobject_cast<QDateTimeAxis*>(w.chart()->axes(Qt::Horizontal).first());
    QCOMPARE(axis->max().toMSecsSinceEpoch(), w.shownTo());
    QTest::qWait(50);
    QVERIFY(w.chartView()->grab().toImage() != before);
}

void TestTrendWindow::pauseHoldsThePlot() {
    panel::TrendWindow& w = *window_;
    Feeder feed(w);
    feed.feed(30);
    w.redraw();
    w.setPaused(true);
    const qint64 to = w.shownTo();
    const QList<QPointF> points = w.plotted("DT0");
    feed.feed(30);
    QTest::qWait(3 * panel::TrendWindow::kRedrawMs);
    QCOMPARE(w.shownTo(), to);
    QCOMPARE(w.plotted("DT0"), points);
    QCOMPARE(w.model().cycles(), 60); // the history went on filling
    w.setPaused(false);
    QCOMPARE(w.shownTo(), feed.lastTime() + 1);
    QCOMPARE(w.plotted("DT0").last().y(), double(feed.lastDt0()));
}

// Hidden, the window keeps the history but draws nothing; shown again, it draws at once.
void TestTrendWindow::hiddenDrawsOnShow() {
    panel::TrendWindow& w = *window_;
    Feeder feed(w);
    feed.feed(10);
    w.redraw();
    w.hide();
    feed.feed(10);
    QTest::qWait(3 * panel::TrendWindow::kRedrawMs);
    QCOMPARE(w.plotted("DT0").last().y(), 9.0);
    w.show();
    QCOMPARE(w.plotted("DT0").last().y(), double(feed.lastDt0()));
}

void TestTrendWindow::spans() {
    panel::TrendWindow& w = *window_;
    Feeder feed(w);
    feed.feed(600); // 200 s
    const std::pair<panel::TrendWindow::Span, qint64> spans[] = {
        {panel::TrendWindow::Span::TenMinutes, 600'000},
        {panel::TrendWindow::Span::Hour, 3'600'000},
        {panel::TrendWindow::Span::Minute, 60'000},
    };
    for (const auto& [span, ms] : spans) {
        w.setSpan(span);
        QCOMPARE(w.shownTo() - w.shownFrom(), ms);
        QCOMPARE(w.shownTo(), feed.lastTime() + 1);
    }
    w.setSpan(panel::TrendWindow::Span::All);
    QCOMPARE(w.shownFrom(), *w.model().firstTime());
    QCOMPARE(w.plotted("DT0").first().y(), 0.0);
    // Clicking the button does the same.
    QPushButton* hour = nullptr;
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        hour = b->text() == u"1 小时" ? b : hour;
    }
    QVERIFY(hour);
    QTest::mouseClick(hour, Qt::LeftButton);
    QVERIFY(hour->isChecked());
    QCOMPARE(w.shownTo() - w.shownFrom(), 3'600'000);
}

void TestTrendWindow::zoomAndPanTheTimeAxis() {
    panel::TrendWindow& w = *window_;
    Feeder feed(w);
    feed.feed(600);
    w.setSpan(panel::TrendWindow::Span::Minute);
    QWidget* viewport = w.chartView()->viewport();
    const QPoint centre = plotCentre(w);
    const qint64 middle = (w.shownFrom() + w.shownTo()) / 2;
    wheel(viewport, centre, 1); // in, around the pointer
    QVERIFY(qAbs(w.shownTo() - w.shownFrom() - 48'000) <= 1);
    QVERIFY(qAbs((w.shownFrom() + w.shownTo()) / 2 - middle) < 500);
    wheel(viewport, centre, -2); // out
    QVERIFY(qAbs(w.shownTo() - w.shownFrom() - 75'000) <= 2);
    // A drag to the right by a tenth of the plot shows earlier times.
    const qint64 from = w.shownFrom();
    const qint64 span = w.shownTo() - w.shownFrom();
    const int tenth = int(w.chart()->plotArea().width() / 10);
    mouse(viewport, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    mouse(viewport, QEvent::MouseMove, centre + QPoint(tenth, 0), Qt::LeftButton);
    mouse(viewport, QEvent::MouseButtonRelease, centre + QPoint(tenth, 0), Qt::NoButton);
    QVERIFY(qAbs(from - w.shownFrom() - span / 10) < span / 50);
    QCOMPARE(w.shownTo() - w.shownFrom(), span);
    // Zoomed or panned, new cycles do not move the axis; a span follows them again.
    const qint64 to = w.shownTo();
    feed.feed(10);
    QTest::qWait(2 * panel::TrendWindow::kRedrawMs);
    QCOMPARE(w.shownTo(), to);
    w.setSpan(panel::TrendWindow::Span::Minute);
    QCOMPARE(w.shownTo(), feed.lastTime() + 1);
}

void TestTrendWindow::checkBoxesShowAndHide() {
    panel::TrendWindow& w = *window_;
    Feeder feed(w);
    feed.feed(20);
    w.redraw();
    QVERIFY(!w.plotted("DT1").isEmpty());
    QVERIFY(w.plotted("X0").isEmpty()); // contacts are chosen, not shown from the start
    auto* box = w.findChild<QCheckBox*>(QStringLiteral("show_DT1"));
    QVERIFY(box);
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    QVERIFY(!box->isChecked());
    QVERIFY(!w.isSeriesShown("DT1"));
    QVERIFY(w.plotted("DT1").isEmpty());
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(5, box->height() / 2));
    QCOMPARE(w.plotted("DT1").last().y(), 2.0);
}

void TestTrendWindow::contactsAsSteps() {
    panel::TrendWindow& w = *window_;
    Feeder feed(w);
    feed.feed(10); // X0: 0,1,0,1,...
    w.setSeriesShown("X0", true);
    w.setSeriesShown("X1", true);
    QVERIFY(w.findChild<QCheckBox*>(QStringLiteral("show_X0"))->isChecked());
    const QList<QPointF> x0 = w.plotted("X0");
    QCOMPARE(x0.size(), 10 + 9); // each change a vertical step at its cycle's time
    for (qsizetype i = 1; i < x0.size(); ++i) {
        QVERIFY(x0[i].x() == x0[i - 1].x() || x0[i].y() == x0[i - 1].y());
    }
    // X1 stacked above X0, on the contacts' axis.
    QVERIFY(w.plotted("X1").first().y() > 1.0);
}

void TestTrendWindow::valueUnderThePointer() {
    panel::TrendWindow& w = *window_;
    Feeder feed(w);
    feed.feed(100);
    w.setSpan(panel::TrendWindow::Span::Minute);
    const qint64 t = feed.lastTime() - 10 * kCycleMs;
    const QString text = w.valueText(t);
    QVERIFY2(text.contains(QStringLiteral("DT0 %1").arg(feed.lastDt0() - 10)), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("DT4 5")));
    QVERIFY(!text.contains(u"X0")); // only what is shown
    mouse(w.chartView()->viewport(), QEvent::MouseMove, plotCentre(w), Qt::NoButton);
    bool shown = false;
    for (const QLabel* label : w.findChildren<QLabel*>()) {
        shown = shown || label->text().contains(u"DT0 ");
    }
    QVERIFY(shown);
}

void TestTrendWindow::watchedRegisterInItsFormat() {
    panel::TrendWindow& w = *window_;
    session_->setWatchList(*commands::parseWatchList(u"DT100:h,DT200:d32").list);
    QVERIFY(w.findChild<QCheckBox*>(QStringLiteral("show_DT100")));
    Feeder feed(w);
    feed.feed(5, {0xBEEF, -100000});
    w.redraw();
    QCOMPARE(w.plotted("DT200").last().y(), -100000.0);
    const QString text = w.valueText(feed.lastTime());
    QVERIFY2(text.contains(u"DT100 BEEF") && text.contains(u"DT200 -100000"), qPrintable(text));
}

void TestTrendWindow::fixedRegisterWatchedInAnotherFormat() {
    // DT4 watched in hex is a series of its own: the fixed DT4 goes on reading signed. (The
    // window's entry refuses DT0-DT4; a list given in code may still hold them.)
    panel::TrendWindow& w = *window_;
    session_->setWatchList({{4, commands::WatchFormat::Hex16}});
    history::CycleSample s;
    s.time = QDateTime::currentDateTime();
    s.run = true;
    s.dt = {{0, 0, 0, 0, -1}};
    s.watched = {0xFFFF};
    w.addSample(s);
    const QString text = w.valueText(s.time.toMSecsSinceEpoch());
    QVERIFY2(text.contains(u"DT4 -1") && text.contains(u"DT4:h FFFF"), qPrintable(text));
}

void TestTrendWindow::exportWhatIsShown() {
    panel::TrendWindow& w = *window_;
    Feeder feed(w);
    feed.feed(50);
    w.setSeriesShown("DT2", false);
    w.redraw();
    QTemporaryDir dir;
    const QString csv = dir.filePath("shown.csv");
    QVERIFY(w.exportCsv(csv));
    QFile f(csv);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QCOMPARE(lines.first(), QByteArray("time,series,min,max\r"));
    int dt0Rows = 0;
    for (const QByteArray& line : lines.mid(1)) {
        QVERIFY(!line.contains(",DT2,"));
        dt0Rows += line.contains(",DT0,") ? 1 : 0;
    }
    QCOMPARE(dt0Rows, 50); // a minute's plot is wider than 50 columns: one row a cycle
    const QString png = dir.filePath("shown.png");
    QVERIFY(w.exportPng(png));
    const QImage image(png);
    QVERIFY(!image.isNull());
    QCOMPARE(image.size() / image.devicePixelRatio(), w.chartView()->size());
    QVERIFY(!w.exportCsv(dir.filePath("gone/shown.csv")));
    QVERIFY(!w.exportPng(dir.filePath("gone/shown.png")));
}

void TestTrendWindow::statusLine() {
    panel::TrendWindow& w = *window_;
    w.setCounts({1200, 3, 2, 1}, 331.5);
    bool found = false;
    for (const QLabel* label : w.findChildren<QLabel*>()) {
        found = found || label->text() == panel::TrendWindow::countsText({1200, 3, 2, 1}, 331.5);
    }
    QVERIFY(found);
    QCOMPARE(panel::TrendWindow::countsText({}, std::nullopt),
             QStringLiteral("应答 0　超时 0　PLC 拒绝 0　回复无效 0　周期中值 —"));
}

// The window's entry: a list that is not one is refused in a box naming the entry and the list
// stays; a good one goes to the session, and the window shows what the session says.
void TestTrendWindow::watchListEntry() {
    panel::TrendWindow& w = *window_;
    QStringList boxes;
    w.showMessage = [&](const QString& text) { boxes << text; };
    auto* edit = w.findChild<QLineEdit*>(QStringLiteral("watchList"));
    QVERIFY(edit);
    session_->setWatchList(*commands::parseWatchList(u"DT100").list);
    QCOMPARE(edit->text(), QStringLiteral("DT100"));
    std::vector<commands::WatchList> chosen;
    connect(session_.get(), &history::Session::watchListChanged,
            [&](const commands::WatchList& l) { chosen.push_back(l); });

    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("DT10,DT5-DT2"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(boxes.size(), 1);
    QVERIFY2(boxes[0].contains(u"“DT5-DT2”"), qPrintable(boxes[0]));
    QCOMPARE(edit->text(), QStringLiteral("DT100"));
    QVERIFY(chosen.empty());
    QCOMPARE(w.watchList(), *commands::parseWatchList(u"DT100").list);

    // A register of the fixed polls: the same check as the command line's, named in the box.
    edit->setText(QStringLiteral("DT100,DT4:h"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes[1], wording::HistoryTexts::watchRefusal(
                           {commands::WatchRefusalKind::FixedPoll, QStringLiteral("DT4:h")}));
    QCOMPARE(edit->text(), QStringLiteral("DT100"));
    QVERIFY(chosen.empty());

    edit->setText(QStringLiteral("dt200-dt201:h"));
    QTest::mouseClick(w.findChild<QPushButton*>(QStringLiteral("applyWatchList")), Qt::LeftButton);
    QCOMPARE(chosen.size(), std::size_t(1));
    QCOMPARE(chosen[0], *commands::parseWatchList(u"DT200:h,DT201:h").list);
    QCOMPARE(session_->watchList(), chosen[0]);
    QCOMPARE(edit->text(), QStringLiteral("DT200-DT201:h"));
    QVERIFY(w.findChild<QCheckBox*>(QStringLiteral("show_DT201")));
    QCOMPARE(boxes.size(), 2);

    // The same list again, written otherwise: nothing changes, and the entry shows it as kept.
    edit->setText(QStringLiteral("DT200:h,DT201:h"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(chosen.size(), std::size_t(1));
    QCOMPARE(edit->text(), QStringLiteral("DT200-DT201:h"));
}

void TestTrendWindow::refusedRegisterAndRecordButtons() {
    panel::TrendWindow& w = *window_;
    session_->setWatchList(*commands::parseWatchList(u"DT100").list);
    auto* box = w.findChild<QCheckBox*>(QStringLiteral("show_DT100"));
    session_->refuseFrame(0, 61); // a data error: DT100, alone in its frame, is left out
    QVERIFY(box->text().contains(u"拒绝"));
    session_->setWatchList(*commands::parseWatchList(u"DT100,DT7").list); // a new list: tried again
    box = w.findChild<QCheckBox*>(QStringLiteral("show_DT100"));
    QCOMPARE(box->text(), QStringLiteral("DT100"));

    QPushButton* record = nullptr;
    QPushButton* stop = nullptr;
    for (QPushButton* b : w.findChildren<QPushButton*>()) {
        record = b->text() == u"记录到文件…" ? b : record;
        stop = b->text() == u"停止记录" ? b : stop;
    }
    QVERIFY(record && stop);
    QVERIFY(record->isEnabled() && !stop->isEnabled());
    // A record started elsewhere (the main window's menu) shows here; this window's stop ends it.
    QTemporaryDir dir;
    QVERIFY(!session_->startRecord(dir.filePath(QStringLiteral("r.csv"))));
    QVERIFY(!record->isEnabled() && stop->isEnabled());
    QTest::mouseClick(stop, Qt::LeftButton);
    QVERIFY(!session_->record());
    QVERIFY(record->isEnabled() && !stop->isEnabled());
}

QTEST_MAIN(TestTrendWindow)
#include "test_trend_window.moc"
