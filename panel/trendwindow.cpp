/*
 * Builds the trend window and keeps its time range, controls and data in step with the session and
 * the operator. Samples flow into the live model even while the window is hidden, paused or
 * showing a record; what differs is whether a redraw is scheduled. While the view follows, each
 * redraw derives the range again from the newest cycle; zooming and panning end that, and choosing
 * a span or resuming starts it again. Opening a record puts a second model in front of the live
 * one, and returning drops it.
 */
#include "panel/trendwindow.h"

#include "panel/trendplot.h"
#include "wording/historytexts.h"

#include <QButtonGroup>
#include <QChart>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineEdit>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QValueAxis>

#include <QFileInfo>

#include <cmath>
#include <limits>

namespace panel {

namespace {

constexpr double kContactPitch = 1.5; // contacts stacked one above the other on their own axis
constexpr qint64 kShortestSpanMs = 1000;

qint64 spanMs(TrendWindow::Span span) {
    switch (span) {
    case TrendWindow::Span::Minute:
        return 60'000;
    case TrendWindow::Span::TenMinutes:
        return 600'000;
    case TrendWindow::Span::Hour:
        return 3'600'000;
    // All has no fixed length: followNewest() works it out from the history and does not ask here.
    case TrendWindow::Span::All:
        break;
    }
    return 0;
}

} // namespace

TrendWindow::TrendWindow(history::Session& session, const exchange::Scheduler* scheduler,
                         QWidget* parent)
    : QWidget(parent), session_(session), scheduler_(scheduler) {
    setWindowFlag(Qt::Window);
    setWindowTitle(tr("趋势"));
    // Refused lists and failed records are reported through this callable, not by direct calls to
    // the message box.
    showMessage = [this](const QString& text) { QMessageBox::warning(this, tr("趋势"), text); };

    chart_ = new QChart;
    chart_->legend()->setAlignment(Qt::AlignRight); // a name a line: none is cut to a square
    timeAxis_ = new QDateTimeAxis;
    timeAxis_->setFormat(QStringLiteral("HH:mm:ss"));
    timeAxis_->setTickCount(7);
    valueAxis_ = new QValueAxis;
    contactAxis_ = new QValueAxis;
    contactAxis_->setLabelsVisible(false);
    contactAxis_->setGridLineVisible(false);
    // Only a scale for the contacts' steps: no line, labels or title of its own (a title there
    // was drawn as a few dots).
    contactAxis_->setVisible(false);
    chart_->addAxis(timeAxis_, Qt::AlignBottom);
    chart_->addAxis(valueAxis_, Qt::AlignLeft);
    chart_->addAxis(contactAxis_, Qt::AlignRight);
    // An empty series on the time axis from the start: a date-time axis that first meets a series
    // once the chart is shown draws neither its labels nor its grid.
    auto* anchor = new QLineSeries;
    chart_->addSeries(anchor);
    anchor->attachAxis(timeAxis_);
    anchor->attachAxis(valueAxis_);
    for (QLegendMarker* marker : chart_->legend()->markers(anchor)) {
        marker->setVisible(false);
    }
    // The view takes over the chart, and the traces are a child item of the chart, so both go with
    // the view.
    view_ = new View(chart_, this);
    traces_ = new Traces(chart_);
    // A resize can move the plot area without any new data; the traces then rescale the points
    // they already hold.
    connect(chart_, &QChart::plotAreaChanged, this,
            [this](const QRectF& area) { traces_->plotAreaChanged(area); });

    auto* bar = new QHBoxLayout;
    spans_ = new QButtonGroup(this);
    const std::pair<Span, QString> spanButtons[] = {{Span::Minute, tr("1 分钟")},
                                                    {Span::TenMinutes, tr("10 分钟")},
                                                    {Span::Hour, tr("1 小时")},
                                                    {Span::All, tr("全部")}};
    for (const auto& [span, caption] : spanButtons) {
        auto* b = new QPushButton(caption);
        b->setCheckable(true);
        b->setChecked(span == span_);
        spans_->addButton(b, int(span));
        bar->addWidget(b);
    }
    connect(spans_, &QButtonGroup::idClicked, this, [this](int id) { setSpan(Span(id)); });
    pauseButton_ = new QPushButton(tr("暂停"));
    pauseButton_->setCheckable(true);
    connect(pauseButton_, &QPushButton::toggled, this, &TrendWindow::setPaused);
    bar->addWidget(pauseButton_);
    ownScalesBox_ = new QCheckBox(tr("各自缩放"));
    ownScalesBox_->setObjectName(QStringLiteral("ownScales"));
    // setChecked() does not emit clicked, so a tick set by redraw() does not count as the
    // operator's choice of scales.
    connect(ownScalesBox_, &QCheckBox::clicked, this, &TrendWindow::setOwnScales);
    bar->addWidget(ownScalesBox_);
    bar->addStretch();
    openButton_ = new QPushButton(tr("打开记录…"));
    openButton_->setObjectName(QStringLiteral("openRecord"));
    connect(openButton_, &QPushButton::clicked, this, &TrendWindow::openWithDialog);
    liveButton_ = new QPushButton(tr("返回实时"));
    liveButton_->setObjectName(QStringLiteral("showLive"));
    liveButton_->setVisible(false);
    connect(liveButton_, &QPushButton::clicked, this, &TrendWindow::showLive);
    bar->addWidget(openButton_);
    bar->addWidget(liveButton_);
    auto* csv = new QPushButton(tr("导出 CSV…"));
    auto* png = new QPushButton(tr("导出 PNG…"));
    connect(csv, &QPushButton::clicked, this, [this] { exportWithDialog(false); });
    connect(png, &QPushButton::clicked, this, [this] { exportWithDialog(true); });
    bar->addWidget(csv);
    bar->addWidget(png);

    auto* second = new QHBoxLayout;
    second->addWidget(new QLabel(tr("监视寄存器：")));
    watchEdit_ = new QLineEdit;
    watchEdit_->setObjectName(QStringLiteral("watchList"));
    watchEdit_->setPlaceholderText(QStringLiteral("DT100-DT103,DT200:h,DT300:d32"));
    connect(watchEdit_, &QLineEdit::returnPressed, this, &TrendWindow::applyWatchText);
    second->addWidget(watchEdit_, 1);
    applyButton_ = new QPushButton(tr("应用"));
    applyButton_->setObjectName(QStringLiteral("applyWatchList"));
    connect(applyButton_, &QPushButton::clicked, this, &TrendWindow::applyWatchText);
    second->addWidget(applyButton_);
    second->addSpacing(24);
    recordButton_ = new QPushButton(tr("记录到文件…"));
    stopRecordButton_ = new QPushButton(tr("停止记录"));
    stopRecordButton_->setEnabled(false);
    connect(recordButton_, &QPushButton::clicked, this, [this] {
        // The dialog does not ask about a file that already exists: startRecord() gets the path as
        // chosen, and a failure it returns is shown.
        const QString path =
            QFileDialog::getSaveFileName(this, tr("记录到文件"), QString(), tr("CSV 文件 (*.csv)"),
                                         nullptr, QFileDialog::DontConfirmOverwrite);
        if (!path.isEmpty()) {
            if (const history::RecordFailure failure = session_.startRecord(path)) {
                showMessage(wording::HistoryTexts::recordNotOpened(path, failure));
            }
        }
    });
    // The click does not switch the two buttons; setRecording() does, when the session reports the
    // change.
    connect(stopRecordButton_, &QPushButton::clicked, &session_, &history::Session::stopRecord);
    second->addWidget(recordButton_);
    second->addWidget(stopRecordButton_);

    auto* boxes = new QWidget;
    auto* boxesLayout = new QVBoxLayout(boxes);
    auto* registers = new QGroupBox(tr("寄存器"));
    registerBoxes_ = new QVBoxLayout(registers);
    auto* contacts = new QGroupBox(tr("触点"));
    contactBoxes_ = new QVBoxLayout(contacts);
    boxesLayout->addWidget(registers);
    boxesLayout->addWidget(contacts);
    boxesLayout->addStretch();
    seriesList_ = new QScrollArea;
    seriesList_->setWidget(boxes);
    seriesList_->setWidgetResizable(true);
    // With no sideways scrolling, fitSeriesList() has to keep the list wide enough for its
    // entries.
    seriesList_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    auto* middle = new QHBoxLayout;
    middle->addWidget(seriesList_);
    middle->addWidget(view_, 1);

    readout_ = new QLabel;
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cursors_ = new QLabel;
    cursors_->setObjectName(QStringLiteral("cursors"));
    cursors_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    cursors_->setWordWrap(true);
    cursors_->setVisible(false);
    status_ = new QLabel(countsText({}, std::nullopt));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(second);
    layout->addLayout(middle, 1);
    layout->addWidget(readout_);
    layout->addWidget(cursors_);
    layout->addWidget(status_);

    redrawTimer_ = new QTimer(this);
    redrawTimer_->setSingleShot(true);
    connect(redrawTimer_, &QTimer::timeout, this, &TrendWindow::redraw);
    resize(960, 600);

    // The session owns the list, the record and the cycles; this window shows them.
    showWatchList(session_.watchList());
    // The present state is fetched here and just above, because the signals tell of later changes.
    // It comes this late since rebuilding the series needs the layouts, the list and the timer
    // made earlier.
    setRecording(session_.recordPath());
    connect(&session_, &history::Session::watchListChanged, this, &TrendWindow::showWatchList);
    connect(&session_, &history::Session::recordingChanged, this, &TrendWindow::setRecording);
    connect(&session_, &history::Session::entriesRefused, this, [this](const QStringList& names) {
        for (const QString& name : names) {
            setRefused(name, true);
        }
    });
    connect(
        &session_, &history::Session::cycleCompleted, this,
        [this](const history::CycleSample& sample) {
            // Stored whether or not the window is visible, so the history has no gap when it
            // opens.
            addSample(sample);
            if (isVisible()) { // a hidden window's status line is brought up to date as it opens
                showCounts();
            }
        });
}

TrendWindow::~TrendWindow() = default;

void TrendWindow::applyWatchText() {
    const commands::WatchParse parsed = commands::parseWatchList(watchEdit_->text());
    if (!parsed.list) {
        showMessage(wording::HistoryTexts::watchRefusal(*parsed.refusal));
        watchEdit_->setText(commands::watchListText(watchList())); // the list stays as it was
        return;
    }
    session_.setWatchList(*parsed.list); // said back through watchListChanged when it changes
    // An unchanged list brings no signal, so the field is rewritten here as well, replacing what
    // was typed with the list's own text.
    watchEdit_->setText(commands::watchListText(watchList()));
}

// An empty path means nothing is being recorded, so one of the two buttons is enabled at a time.
void TrendWindow::setRecording(const QString& path) {
    recordButton_->setEnabled(path.isEmpty());
    stopRecordButton_->setEnabled(!path.isEmpty());
    stopRecordButton_->setToolTip(path);
}

void TrendWindow::showWatchList(const commands::WatchList& list) {
    // The live model takes the new list even while a record is shown, ready for showLive(). The
    // boxes and plots_ belong to the record then and must not be rebuilt.
    model_.setWatchList(list);
    if (file_) {
        return; // the record's list stays in view; the live one is shown on the way back
    }
    watchEdit_->setText(commands::watchListText(list));
    rebuildSeries();
    scheduleRedraw();
}

void TrendWindow::addSample(const history::CycleSample& sample) {
    // Has to come before the test below, which reads lastTime() as the time of this cycle.
    model_.addSample(sample);
    // Hidden, paused, showing a record, or a past the new cycle does not reach: nothing to draw.
    if (!file_ && !paused_ && isVisible() && (following_ || *model_.lastTime() < to_)) {
        scheduleRedraw();
    }
}

// Cycles that came while the window was hidden were stored but not drawn, so counts and plot are
// both refreshed.
void TrendWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    showCounts();
    redraw();
}

void TrendWindow::showCounts() {
    if (scheduler_) {
        setCounts(scheduler_->counts(), scheduler_->cycleMedianMs());
    }
}

void TrendWindow::setCounts(const exchange::ExchangeCounts& counts,
                            std::optional<double> cycleMedianMs) {
    status_->setText(countsText(counts, cycleMedianMs));
}

QString TrendWindow::countsText(const exchange::ExchangeCounts& c,
                                std::optional<double> cycleMedianMs) {
    const QString median = cycleMedianMs
                               ? QString::number(*cycleMedianMs, 'f', 1) + QStringLiteral(" ms")
                               : QStringLiteral("—");
    // Each arg() fills the lowest-numbered marker left, so the calls must keep the order of the
    // numbers.
    return tr("应答 %1　超时 %2　PLC 拒绝 %3　回复无效 %4　周期中值 %5")
        .arg(c.answered)
        .arg(c.timedOut)
        .arg(c.refused)
        .arg(c.rejected)
        .arg(median);
}

// Choosing a span also resumes following, so a zoomed or panned view jumps to the newest cycles.
// setChecked() does not emit idClicked, so calls from openRecord() and showLive() do not come back
// in here.
void TrendWindow::setSpan(Span span) {
    span_ = span;
    following_ = true;
    if (QAbstractButton* b = spans_->button(int(span))) {
        b->setChecked(true);
    }
    redraw();
}

void TrendWindow::setPaused(bool paused) {
    if (paused_ == paused) {
        return;
    }
    paused_ = paused;
    const QSignalBlocker quiet(pauseButton_);
    pauseButton_->setChecked(paused);
    pauseButton_->setText(paused ? tr("继续") : tr("暂停"));
    // Resuming returns to the newest cycles even if the operator had panned away before.
    if (!paused) {
        following_ = true;
        redraw();
    }
}

// Keeps t at the same share of the width. With a range of 0 to 60 000, t at 15 000 and factor 0.8,
// the span becomes 48 000, the share is 0.25 and the new range runs from 3000 to 51 000. An empty
// range puts t at the right end.
void TrendWindow::zoom(qint64 t, double factor) {
    // While following_ is set, redraw() would replace the range worked out below.
    following_ = false;
    const double span = std::max(double(kShortestSpanMs), double(to_ - from_) * factor);
    const double share = to_ > from_ ? double(t - from_) / double(to_ - from_) : 1.0;
    from_ = t - std::llround(share * span);
    to_ = from_ + std::llround(span);
    redraw();
}

void TrendWindow::pan(qint64 ms) {
    // A drag step that rounds to nothing must not end following.
    if (ms == 0) {
        return;
    }
    following_ = false;
    from_ += ms;
    to_ += ms;
    redraw();
}

// A running timer is left alone: restarting it on every sample could put the redraw off again and
// again.
void TrendWindow::scheduleRedraw() {
    // The plot moves a pixel per span/width of time: redrawing more often shows nothing new.
    if (!redrawTimer_->isActive()) {
        // An hour over 900 columns gives 4000 ms a pixel, which is then held between the two
        // limits. plotColumns() returns at least 100, so the division has no zero to meet.
        const qint64 perPixel = (to_ - from_) / plotColumns();
        redrawTimer_->start(
            static_cast<int>(std::clamp<qint64>(perPixel, kRedrawMs, kSlowestRedrawMs)));
    }
}

// Works back from the newest cycle, or from the clock when there is none. With the last cycle at 1
// 000 000 and a span of a minute, the range is 940 001 to 1 000 001. A record of a single cycle
// still gets a range 1 ms wide, which paint() needs.
void TrendWindow::followNewest() {
    const history::TrendModel& m = model();
    const qint64 last = m.lastTime().value_or(QDateTime::currentMSecsSinceEpoch());
    to_ = last + 1; // the newest cycle inside [from, to)
    if (span_ == Span::All) {
        // A record of a few seconds is shown whole; the live view opens on a minute.
        from_ = file_ ? m.firstTime().value_or(last)
                      : std::min(m.firstTime().value_or(last), last - 60'000);
    } else {
        from_ = to_ - spanMs(span_);
    }
}

// Until the chart has a plot area, the view's own width stands in for it.
int TrendWindow::plotColumns() const {
    const double width = chart_->plotArea().width();
    return std::max(100, static_cast<int>(width > 0 ? width : view_->width()));
}

void TrendWindow::openWithDialog() {
    const QString path =
        QFileDialog::getOpenFileName(this, tr("打开记录"), QString(), tr("CSV 文件 (*.csv)"));
    if (path.isEmpty()) {
        return;
    }
    if (const history::RecordReadFailure failure = openRecord(path)) {
        showMessage(wording::HistoryTexts::recordNotRead(path, failure));
    }
}

history::RecordReadFailure TrendWindow::openRecord(const QString& path) {
    auto read = std::make_unique<history::TrendModel>();
    // Where a column's cells cannot tell its format, the entry of that name watched now can.
    const history::RecordRead result = history::readRecord(path, *read, session_.watchList());
    if (result.failure) {
        return result.failure; // nothing of it drawn: the view stays as it was
    }
    // The record has to be in place before rebuildSeries() and setSpan(), which both test file_.
    // Live samples go on into model_ meanwhile.
    file_ = std::move(read);
    setWindowTitle(tr("趋势 — %1").arg(QFileInfo(path).fileName()));
    watchEdit_->setText(commands::watchListText(result.watched));
    watchEdit_->setReadOnly(true);
    applyButton_->setEnabled(false);
    // Pausing concerns live cycles, and those are not drawn while a record is shown.
    pauseButton_->setEnabled(false);
    liveButton_->setVisible(true);
    cursorA_.reset(); // times of the other history
    cursorB_.reset();
    rebuildSeries();
    setSpan(Span::All);
    return {};
}

void TrendWindow::showLive() {
    if (!file_) {
        return;
    }
    // Drops the record's model. The live one kept taking samples and list changes, so nothing has
    // to be read again.
    file_.reset();
    setWindowTitle(tr("趋势"));
    watchEdit_->setText(commands::watchListText(watchList()));
    watchEdit_->setReadOnly(false);
    applyButton_->setEnabled(true);
    pauseButton_->setEnabled(true);
    liveButton_->setVisible(false);
    cursorA_.reset(); // times of the other history
    cursorB_.reset();
    rebuildSeries();
    // The span in use before the record was opened is not restored: the live view starts on the
    // last minute.
    setSpan(Span::Minute);
}

} // namespace panel
