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
    showMessage = [this](const QString& text) { QMessageBox::warning(this, tr("趋势"), text); };

    chart_ = new QChart;
    chart_->legend()->setAlignment(Qt::AlignBottom);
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
    view_ = new View(chart_, this);
    traces_ = new Traces(chart_);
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
    bar->addStretch();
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
    auto* apply = new QPushButton(tr("应用"));
    apply->setObjectName(QStringLiteral("applyWatchList"));
    connect(apply, &QPushButton::clicked, this, &TrendWindow::applyWatchText);
    second->addWidget(apply);
    second->addSpacing(24);
    recordButton_ = new QPushButton(tr("记录到文件…"));
    stopRecordButton_ = new QPushButton(tr("停止记录"));
    stopRecordButton_->setEnabled(false);
    connect(recordButton_, &QPushButton::clicked, this, [this] {
        const QString path =
            QFileDialog::getSaveFileName(this, tr("记录到文件"), QString(), tr("CSV 文件 (*.csv)"),
                                         nullptr, QFileDialog::DontConfirmOverwrite);
        if (!path.isEmpty()) {
            if (const history::RecordFailure failure = session_.startRecord(path)) {
                showMessage(wording::HistoryTexts::recordNotOpened(path, failure));
            }
        }
    });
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
    auto* scroll = new QScrollArea;
    scroll->setWidget(boxes);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(boxes->sizeHint().width() + 40);

    auto* middle = new QHBoxLayout;
    middle->addWidget(scroll);
    middle->addWidget(view_, 1);

    readout_ = new QLabel;
    readout_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_ = new QLabel(countsText({}, std::nullopt));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addLayout(second);
    layout->addLayout(middle, 1);
    layout->addWidget(readout_);
    layout->addWidget(status_);

    for (int s = 0; s < model_.seriesCount(); ++s) {
        addSeriesBox(s);
    }
    redrawTimer_ = new QTimer(this);
    redrawTimer_->setSingleShot(true);
    connect(redrawTimer_, &QTimer::timeout, this, &TrendWindow::redraw);
    resize(960, 600);

    // The session owns the list, the record and the cycles; this window shows them.
    showWatchList(session_.watchList());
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
            addSample(sample);
            if (isVisible()) { // a hidden window's status line is brought up to date as it opens
                showCounts();
            }
        });
}

TrendWindow::~TrendWindow() = default;

void TrendWindow::addSeriesBox(int series) {
    const QString& name = model_.seriesName(series);
    auto* box = new QCheckBox(name);
    box->setObjectName(QStringLiteral("show_") + name);
    // Registers show from the start; contacts are chosen.
    box->setChecked(!model_.isContact(series));
    (model_.isContact(series) ? contactBoxes_ : registerBoxes_)->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [this, name](bool on) { setSeriesShown(name, on); });
    plots_.push_back({box, nullptr});
}

QLineSeries* TrendWindow::lineOf(int series) {
    Plot& p = plots_[static_cast<std::size_t>(series)];
    if (!p.line) {
        p.line = new QLineSeries;
        p.line->setName(model_.seriesName(series));
        chart_->addSeries(p.line);
        // Empty: it gives the legend its name and colour, and Traces draws the line. A colour
        // of its own: the golden angle keeps neighbours apart whatever the count.
        QPen pen = p.line->pen();
        pen.setWidth(1);
        pen.setColor(QColor::fromHsv((series * 137 + 200) % 360, 220, 200));
        p.line->setPen(pen);
        p.line->attachAxis(timeAxis_);
        p.line->attachAxis(model_.isContact(series) ? contactAxis_ : valueAxis_);
    }
    return p.line;
}

void TrendWindow::applyWatchText() {
    const commands::WatchParse parsed = commands::parseWatchList(watchEdit_->text());
    if (!parsed.list) {
        showMessage(wording::HistoryTexts::watchRefusal(*parsed.refusal));
        watchEdit_->setText(commands::watchListText(watchList())); // the list stays as it was
        return;
    }
    session_.setWatchList(*parsed.list); // said back through watchListChanged when it changes
    watchEdit_->setText(commands::watchListText(watchList()));
}

void TrendWindow::setRefused(const QString& name, bool refused) {
    const int s = model_.indexOf(name);
    if (s < 0) {
        return;
    }
    QCheckBox* box = plots_[static_cast<std::size_t>(s)].box;
    box->setText(refused ? tr("%1（PLC 拒绝）").arg(name) : name);
    box->setToolTip(refused ? tr("PLC 拒绝读取此寄存器；更改监视列表后再试。") : QString());
}

void TrendWindow::setRecording(const QString& path) {
    recordButton_->setEnabled(path.isEmpty());
    stopRecordButton_->setEnabled(!path.isEmpty());
    stopRecordButton_->setToolTip(path);
}

void TrendWindow::showWatchList(const commands::WatchList& list) {
    watchEdit_->setText(commands::watchListText(list));
    model_.setWatchList(list);
    for (Plot& p : plots_) {
        p.box->setText(model_.seriesName(static_cast<int>(&p - plots_.data())));
        p.box->setToolTip(QString());
    }
    for (int s = static_cast<int>(plots_.size()); s < model_.seriesCount(); ++s) {
        addSeriesBox(s);
    }
    scheduleRedraw();
}

void TrendWindow::addSample(const history::CycleSample& sample) {
    model_.addSample(sample);
    // Hidden, paused, or showing a past the new cycle does not reach: nothing to draw.
    if (!paused_ && isVisible() && (following_ || *model_.lastTime() < to_)) {
        scheduleRedraw();
    }
}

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
    return tr("应答 %1　超时 %2　PLC 拒绝 %3　回复无效 %4　周期中值 %5")
        .arg(c.answered)
        .arg(c.timedOut)
        .arg(c.refused)
        .arg(c.rejected)
        .arg(median);
}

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
    if (!paused) {
        following_ = true;
        redraw();
    }
}

void TrendWindow::setSeriesShown(const QString& name, bool shown) {
    const int s = model_.indexOf(name);
    if (s < 0) {
        return;
    }
    Plot& p = plots_[static_cast<std::size_t>(s)];
    if (p.box->isChecked() != shown) {
        const QSignalBlocker quiet(p.box);
        p.box->setChecked(shown);
    }
    if (!shown && p.line) {
        p.line->setVisible(false);
    }
    redraw();
}

bool TrendWindow::isSeriesShown(const QString& name) const {
    const int s = model_.indexOf(name);
    return s >= 0 && plots_[static_cast<std::size_t>(s)].box->isChecked();
}

void TrendWindow::zoom(qint64 t, double factor) {
    following_ = false;
    const double span = std::max(double(kShortestSpanMs), double(to_ - from_) * factor);
    const double share = to_ > from_ ? double(t - from_) / double(to_ - from_) : 1.0;
    from_ = t - std::llround(share * span);
    to_ = from_ + std::llround(span);
    redraw();
}

void TrendWindow::pan(qint64 ms) {
    if (ms == 0) {
        return;
    }
    following_ = false;
    from_ += ms;
    to_ += ms;
    redraw();
}

void TrendWindow::scheduleRedraw() {
    // The plot moves a pixel per span/width of time: redrawing more often shows nothing new.
    if (!redrawTimer_->isActive()) {
        const qint64 perPixel = (to_ - from_) / plotColumns();
        redrawTimer_->start(
            static_cast<int>(std::clamp<qint64>(perPixel, kRedrawMs, kSlowestRedrawMs)));
    }
}

void TrendWindow::followNewest() {
    const qint64 last = model_.lastTime().value_or(QDateTime::currentMSecsSinceEpoch());
    to_ = last + 1; // the newest cycle inside [from, to)
    if (span_ == Span::All) {
        from_ = std::min(model_.firstTime().value_or(last), last - 60'000);
    } else {
        from_ = to_ - spanMs(span_);
    }
}

int TrendWindow::plotColumns() const {
    const double width = chart_->plotArea().width();
    return std::max(100, static_cast<int>(width > 0 ? width : view_->width()));
}

void TrendWindow::redraw() {
    redrawTimer_->stop();
    if (following_) {
        followNewest();
    }
    const int columns = plotColumns();
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    int contactRow = 0;
    std::vector<Traces::Trace> traces;
    for (int s = 0; s < model_.seriesCount(); ++s) {
        if (!plots_[static_cast<std::size_t>(s)].box->isChecked()) {
            continue;
        }
        const std::vector<history::Column> cols = model_.columns(s, from_, to_, columns);
        Traces::Trace trace;
        trace.contact = model_.isContact(s);
        if (trace.contact) {
            trace.points =
                Traces::steps(history::TrendModel::points(cols), contactRow * kContactPitch);
            ++contactRow;
        } else {
            const auto value = [this, s](qint32 key) { return model_.plotValue(s, key); };
            trace.points = Traces::envelope(cols, value);
            for (const history::Column& c : cols) {
                low = std::min(low, value(c.min));
                high = std::max(high, value(c.max));
            }
        }
        trace.points = Traces::withoutFlatRuns(trace.points);
        QLineSeries* line = lineOf(s);
        trace.color = line->pen().color();
        line->setVisible(true);
        traces.push_back(std::move(trace));
    }
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(from_), QDateTime::fromMSecsSinceEpoch(to_));
    if (low > high) {
        low = -1;
        high = 1;
    }
    const double margin = std::max(1.0, (high - low) * 0.05);
    valueAxis_->setRange(low - margin, high + margin);
    valueAxis_->applyNiceNumbers();
    // The contacts keep to the plot's lower third.
    contactAxis_->setRange(-0.25, std::max(1, contactRow) * kContactPitch * 3);
    traces_->set(std::move(traces), from_, to_, {valueAxis_->min(), valueAxis_->max()},
                 {contactAxis_->min(), contactAxis_->max()});
}

QList<QPointF> TrendWindow::plotted(const QString& name) const {
    const int s = model_.indexOf(name);
    if (s < 0 || !plots_[static_cast<std::size_t>(s)].box->isChecked()) {
        return {};
    }
    // The traces are in the order of the series shown.
    std::size_t at = 0;
    for (int i = 0; i < s; ++i) {
        at += plots_[static_cast<std::size_t>(i)].box->isChecked() ? 1 : 0;
    }
    const auto& traces = traces_->traces();
    return at < traces.size() ? traces[at].points : QList<QPointF>{};
}

QString TrendWindow::seriesValueText(int series, qint32 key) const {
    return model_.valueText(series, key);
}

QString TrendWindow::valueText(qint64 t) const {
    QStringList parts{QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("HH:mm:ss.zzz"))};
    for (int s = 0; s < model_.seriesCount(); ++s) {
        if (!plots_[static_cast<std::size_t>(s)].box->isChecked()) {
            continue;
        }
        const std::optional<history::Column> c = model_.at(s, t);
        if (!c) {
            continue;
        }
        QString value = seriesValueText(s, c->min);
        if (c->max != c->min) {
            value += u'…' + seriesValueText(s, c->max);
        }
        parts.append(model_.seriesName(s) + u' ' + value);
    }
    return parts.join(QStringLiteral("　"));
}

void TrendWindow::showReadout(qint64 t) {
    readout_->setText(valueText(t));
}

QChartView* TrendWindow::chartView() const {
    return view_;
}

} // namespace panel
