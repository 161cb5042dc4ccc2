// The trend window's series: the list of them, their colours, scales and legend, and the plot
// drawn from them.
#include "panel/trendwindow.h"

#include "panel/trendplot.h"

#include <QChart>
#include <QCheckBox>
#include <QDateTimeAxis>
#include <QHash>
#include <QLabel>
#include <QLegend>
#include <QLineSeries>
#include <QPainter>
#include <QPixmap>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>

#include <array>
#include <limits>

namespace panel {

namespace {

// A step of height 1 leaves 0.5 free below the next row: row 0 runs from 0 to 1, row 1 from 1.5 to
// 2.5.
constexpr double kContactPitch = 1.5; // contacts stacked one above the other on their own axis

// Chosen one after another, each as far in CIE Lab from all before it as sRGB allows with its
// lightness between 25 and 70 (dark enough on the white plot): no two are closer than 35.
constexpr std::array<QRgb, TrendWindow::kDistinctColors> kColors = {
    0x1f77b4, 0xff0000, 0x00c300, 0x0000ff, 0xff1eb4, 0x5a4b00, 0x00b496,
    0xff8787, 0x4b1e96, 0xf09600, 0x692d4b, 0xa5b41e, 0xe100ff, 0x870000,
    0xc396ff, 0xb4a5a5, 0x006900, 0x0f4b3c, 0xff005a, 0xd269a5};

} // namespace

QColor TrendWindow::seriesColor(int rank) {
    if (rank >= 0 && rank < kDistinctColors) {
        return QColor(kColors[std::size_t(rank)]);
    }
    // Past the table the hue moves on by 137 degrees a rank and wraps at 360: after hue 60 come
    // 197 and 334.
    return QColor::fromHsv((rank * 137 + 200) % 360, 220, 200); // the golden angle
}

// plots_ runs parallel to the model's series, so a change of list or of model makes all of it
// stale: boxes and lines go, and new boxes are made for the listed series. Lines come later, from
// lineOf(). The traces on screen stay as they were until the caller's redraw.
void TrendWindow::rebuildSeries() {
    QHash<QString, bool> checked; // the operator's choices, kept by name
    for (Plot& p : plots_) {
        if (p.box) {
            // Cuts off the five characters of the "show_" that addSeriesBox() puts before the
            // name.
            checked.insert(p.box->objectName().mid(5), p.box->isChecked());
            delete p.box;
        }
        if (p.line) {
            // removeSeries() hands the line back to the caller, so it has to be deleted here.
            chart_->removeSeries(p.line);
            delete p.line;
        }
    }
    plots_.clear();
    const history::TrendModel& m = model();
    plots_.resize(static_cast<std::size_t>(m.seriesCount()));
    for (int s = 0; s < m.seriesCount(); ++s) {
        if (m.isListed(s)) {
            // A name that was listed before keeps its tick, on or off; a new one passes nullopt
            // and gets the default for its kind.
            const auto was = checked.constFind(m.seriesName(s));
            addSeriesBox(s, was == checked.cend() ? std::nullopt : std::optional<bool>(*was));
        }
    }
    if (!file_) { // the refusals the session still holds
        // The refused marks went with the old plots_ entries and are set again, now that the new
        // boxes exist.
        for (const commands::WatchEntry& e : watchList()) {
            if (session_.cycle().isRefused(e)) {
                setRefused(e.name(), true);
            }
        }
    }
    fitSeriesList();
}

void TrendWindow::addSeriesBox(int series, std::optional<bool> checked) {
    const history::TrendModel& m = model();
    const QString& name = m.seriesName(series);
    auto* box = new QCheckBox(name);
    box->setObjectName(QStringLiteral("show_") + name);
    // Registers show from the start; contacts are chosen.
    box->setChecked(checked.value_or(!m.isContact(series)));
    (m.isContact(series) ? contactBoxes_ : registerBoxes_)->addWidget(box);
    // Connected after the first setChecked(), so setting the starting state does not count as a
    // toggle.
    connect(box, &QCheckBox::toggled, this, [this, name](bool on) { setSeriesShown(name, on); });
    plots_[static_cast<std::size_t>(series)].box = box;
    showSwatch(series, QColor());
}

bool TrendWindow::isChecked(int series) const {
    const QCheckBox* box = plots_[static_cast<std::size_t>(series)].box;
    return box && box->isChecked();
}

// Made when a series is first shown and kept, hidden, once it is unticked. The series has to be in
// the chart before attachAxis(), which needs series and axis in the same one.
QLineSeries* TrendWindow::lineOf(int series) {
    Plot& p = plots_[static_cast<std::size_t>(series)];
    if (!p.line) {
        p.line = new QLineSeries;
        p.line->setName(model().seriesName(series));
        chart_->addSeries(p.line);
        // Empty: it gives the legend its name and colour, and Traces draws the line.
        QPen pen = p.line->pen();
        pen.setWidth(1);
        p.line->setPen(pen);
        p.line->attachAxis(timeAxis_);
        p.line->attachAxis(model().isContact(series) ? contactAxis_ : valueAxis_);
    }
    return p.line;
}

// Does nothing for a record, an unknown name or a series without a box, as the mark is shown on
// the box.
void TrendWindow::setRefused(const QString& name, bool refused) {
    const int s = model().indexOf(name);
    if (s < 0 || file_ || !plots_[static_cast<std::size_t>(s)].box) {
        return;
    }
    plots_[static_cast<std::size_t>(s)].refused = refused;
    plots_[static_cast<std::size_t>(s)].box->setToolTip(
        refused ? tr("PLC 拒绝读取此寄存器；更改监视列表后再试。") : QString());
    showSeriesText(s);
}

void TrendWindow::showSeriesText(int series) {
    const Plot& p = plots_[static_cast<std::size_t>(series)];
    const QString& name = model().seriesName(series);
    QString text = p.refused ? tr("%1（PLC 拒绝）").arg(name) : name;
    if (!p.range.isEmpty()) {
        text += QStringLiteral("  ") + p.range;
    }
    // Comparing first spares fitSeriesList() its walk over all the boxes. The refusal mark stays
    // in the list; the legend gets the name and range alone.
    if (p.box && p.box->text() != text) {
        p.box->setText(text);
        fitSeriesList();
    }
    if (p.line) {
        p.line->setName(p.range.isEmpty() ? name : name + QStringLiteral("  ") + p.range);
    }
}

void TrendWindow::showSwatch(int series, const QColor& color) {
    Plot& p = plots_[static_cast<std::size_t>(series)];
    // A new entry holds an invalid colour, equal to the one addSeriesBox() passes, so the null
    // icon is what lets its first swatch be made. Later an unchanged colour returns here on every
    // live redraw.
    if (!p.box || (p.color == color && !p.box->icon().isNull())) {
        return;
    }
    p.color = color;
    QPixmap swatch(12, 12);
    swatch.fill(Qt::transparent); // a series not shown keeps its place in the column
    if (color.isValid()) {
        QPainter painter(&swatch);
        painter.fillRect(QRect(0, 4, 12, 4), color);
    }
    p.box->setIcon(QIcon(swatch));
}

void TrendWindow::fitSeriesList() {
    // Wide enough for its longest entry (a refusal mark, a range), never cut. Taken from the
    // boxes themselves: the layouts above them learn of a new text only at their next pass.
    int widest = 0;
    for (const Plot& p : plots_) {
        widest = p.box ? std::max(widest, p.box->sizeHint().width()) : widest;
    }
    // The list does not scroll sideways, so the margins of the three layers around a box, both
    // frame edges and the vertical scroll bar are added to the widest entry.
    const auto sides = [](const QMargins& m) { return m.left() + m.right(); };
    const QWidget* group = registerBoxes_->parentWidget();
    const int around = sides(registerBoxes_->contentsMargins()) + sides(group->contentsMargins()) +
                       sides(seriesList_->widget()->layout()->contentsMargins());
    seriesList_->setMinimumWidth(widest + around + 2 * seriesList_->frameWidth() +
                                 seriesList_->verticalScrollBar()->sizeHint().width());
}

QString TrendWindow::seriesListText(const QString& name) const {
    const int s = model().indexOf(name);
    const QCheckBox* box = s >= 0 ? plots_[static_cast<std::size_t>(s)].box : nullptr;
    return box ? box->text() : QString();
}

bool TrendWindow::isSeriesListed(const QString& name) const {
    const int s = model().indexOf(name);
    return s >= 0 && plots_[static_cast<std::size_t>(s)].box;
}

bool TrendWindow::chartLegendShown() const {
    return chart_->legend()->isVisible();
}

void TrendWindow::setSeriesShown(const QString& name, bool shown) {
    const int s = model().indexOf(name);
    if (s < 0 || !plots_[static_cast<std::size_t>(s)].box) {
        return;
    }
    Plot& p = plots_[static_cast<std::size_t>(s)];
    if (p.box->isChecked() != shown) {
        // This method also runs from the box's own toggled signal; with signals blocked,
        // setChecked() does not lead back in here.
        const QSignalBlocker quiet(p.box);
        p.box->setChecked(shown);
    }
    // redraw() makes the lines of shown series visible but hides none, so the legend entry has to
    // go here.
    if (!shown && p.line) {
        p.line->setVisible(false);
    }
    redraw();
}

bool TrendWindow::isSeriesShown(const QString& name) const {
    const int s = model().indexOf(name);
    return s >= 0 && isChecked(s);
}

void TrendWindow::setOwnScales(bool own) {
    // Ends redraw()'s own choice between one axis and separate scales.
    scalesChosen_ = true;
    ownScales_ = own;
    const QSignalBlocker quiet(ownScalesBox_);
    ownScalesBox_->setChecked(own);
    redraw();
}

// Rebuilds the whole picture from the model: reads the columns of each ticked series, settles the
// scales, shapes the traces, then sets legend, axes and cursors. The traces keep the model's
// order, which plotted() counts on.
void TrendWindow::redraw() {
    redrawTimer_->stop();
    if (following_) {
        // Moves from_ and to_, so it has to come before any columns are read.
        followNewest();
    }
    const history::TrendModel& m = model();
    const int columns = plotColumns();
    struct Shown {
        int series = 0;
        std::vector<history::Column> cols;
        // The start values are crossed over: a series that yields nothing keeps low above high,
        // and the tests below take that as having no values.
        double low = std::numeric_limits<double>::max();
        double high = std::numeric_limits<double>::lowest();
        qint32 lowKey = 0;
        qint32 highKey = 0;
    };
    std::vector<Shown> shown;
    double low = std::numeric_limits<double>::max();
    double high = std::numeric_limits<double>::lowest();
    for (int s = 0; s < m.seriesCount(); ++s) {
        if (!isChecked(s)) {
            continue;
        }
        Shown one{s, m.columns(s, from_, to_, columns)};
        if (!m.isContact(s)) {
            for (const history::Column& c : one.cols) {
                if (const double v = m.plotValue(s, c.min); v < one.low) {
                    one.low = v;
                    one.lowKey = c.min;
                }
                if (const double v = m.plotValue(s, c.max); v > one.high) {
                    one.high = v;
                    one.highKey = c.max;
                }
            }
            low = std::min(low, one.low);
            high = std::max(high, one.high);
        }
        shown.push_back(std::move(one));
    }
    if (!scalesChosen_) {
        // One axis until a series that varies would lie nearly flat on it.
        bool flattened = false;
        // A constant series has span 0, and a contact or an empty series a negative one, so none
        // of them counts as flattened. With one register over 0 to 1 and another over 0 to 1000,
        // the test is 1 * kFlattenedShare < 1000.
        for (const Shown& one : shown) {
            const double span = one.high - one.low;
            flattened = flattened || (span > 0 && span * kFlattenedShare < high - low);
        }
        // Decided anew on each redraw, so the plot can also go back to one axis.
        ownScales_ = flattened;
        const QSignalBlocker quiet(ownScalesBox_);
        ownScalesBox_->setChecked(flattened);
    }
    int contactRow = 0;
    int rank = 0;
    std::vector<Traces::Trace> traces;
    for (const Shown& one : shown) {
        const int s = one.series;
        Traces::Trace trace;
        trace.contact = m.isContact(s);
        QString range;
        if (trace.contact) {
            trace.points =
                Traces::steps(history::TrendModel::points(one.cols), contactRow * kContactPitch);
            ++contactRow;
        } else {
            const auto value = [&m, s](qint32 key) { return m.plotValue(s, key); };
            trace.points = Traces::envelope(one.cols, value);
            if (ownScales_ && one.low <= one.high) {
                // 100 to 200 becomes 95 to 205. A constant 7 becomes 6 to 8 and lies in the
                // middle; without the 1.0 its range would be empty and paint() would skip the
                // trace.
                const double margin = one.high > one.low ? (one.high - one.low) * 0.05 : 1.0;
                trace.range = std::pair{one.low - margin, one.high + margin};
                range = m.valueText(s, one.lowKey) + u'…' + m.valueText(s, one.highKey);
            }
        }
        trace.points = Traces::withoutFlatRuns(trace.points);
        // The rank counts shown series alone, so a colour can change when a series earlier in the
        // list is ticked or unticked.
        trace.color = seriesColor(rank++);
        QLineSeries* line = lineOf(s);
        QPen pen = line->pen();
        if (pen.color() != trace.color) {
            pen.setColor(trace.color);
            line->setPen(pen);
        }
        line->setVisible(true);
        Plot& p = plots_[static_cast<std::size_t>(s)];
        if (p.range != range) {
            p.range = range;
            showSeriesText(s);
        }
        showSwatch(s, trace.color);
        traces.push_back(std::move(trace));
    }
    for (int s = 0; s < m.seriesCount(); ++s) {
        Plot& p = plots_[static_cast<std::size_t>(s)];
        if (!isChecked(s) && p.box) {
            showSwatch(s, QColor());
            if (!p.range.isEmpty()) {
                p.range.clear();
                showSeriesText(s);
            }
        }
    }
    // The size is read before traces is moved away below. With the legend hidden, the swatches in
    // the list still tell the lines apart.
    chart_->legend()->setVisible(int(traces.size()) <= kMostInLegend);
    timeAxis_->setRange(QDateTime::fromMSecsSinceEpoch(from_), QDateTime::fromMSecsSinceEpoch(to_));
    // Over six hours or more a tick's seconds say nothing, and its label would not fit.
    constexpr qint64 kMinutesOnlyFromMs = 6 * 3600 * 1000;
    timeAxis_->setFormat(to_ - from_ >= kMinutesOnlyFromMs ? QStringLiteral("HH:mm")
                                                           : QStringLiteral("HH:mm:ss"));
    if (ownScales_) {
        valueAxis_->setRange(0, 1); // each register's own range says what its height means
        valueAxis_->setLabelsVisible(false);
    } else {
        // Without any register value the axis gets -1 to 1, which the margin widens to -2 to 2. A
        // constant 7 gets 6 to 8.
        if (low > high) {
            low = -1;
            high = 1;
        }
        const double margin = std::max(1.0, (high - low) * 0.05);
        valueAxis_->setRange(low - margin, high + margin);
        valueAxis_->applyNiceNumbers();
        valueAxis_->setLabelsVisible(true);
    }
    // The contacts keep to the plot's lower third.
    contactAxis_->setRange(-0.25, std::max(1, contactRow) * kContactPitch * 3);
    // Two contacts reach 2.5 on an axis that ends at 9. The ranges are read back from the axes
    // because applyNiceNumbers() may have changed them, and the lines must agree with the grid.
    traces_->set(std::move(traces), from_, to_, {valueAxis_->min(), valueAxis_->max()},
                 {contactAxis_->min(), contactAxis_->max()});
    std::vector<std::pair<QString, qint64>> cursors;
    if (cursorA_) {
        cursors.emplace_back(QStringLiteral("A"), *cursorA_);
    }
    if (cursorB_) {
        cursors.emplace_back(QStringLiteral("B"), *cursorB_);
    }
    traces_->setCursors(std::move(cursors));
    // The text test lets showCursors() run when both cursors are gone but their label is still
    // filled.
    if (!cursors_->text().isEmpty() || cursorA_ || cursorB_) {
        showCursors(); // their values follow the series shown and, live, the cycles
    }
}

QChartView* TrendWindow::chartView() const {
    return view_;
}

QList<QPointF> TrendWindow::plotted(const QString& name) const {
    const int s = model().indexOf(name);
    if (s < 0 || !isChecked(s)) {
        return {};
    }
    // The traces are in the order of the series shown.
    std::size_t at = 0;
    // With series 0, 2 and 5 ticked, series 5 is trace 2. The size check below covers boxes
    // rebuilt while a redraw is still waiting. A contact's points include the offset of its row.
    for (int i = 0; i < s; ++i) {
        at += isChecked(i) ? 1 : 0;
    }
    const auto& traces = traces_->traces();
    return at < traces.size() ? traces[at].points : QList<QPointF>{};
}

} // namespace panel
