/*
 * Turns mouse input on the trend chart into changes of the window's time range and cursors, and
 * paints the curves over the plot area. Pointer positions become times against the range the
 * window holds; the window redraws and hands back finished traces with the ranges to scale them
 * by. The static helpers shape the points before that hand-over, and painting scales and clips
 * what it was last given. The plot area is stored again whenever traces are set or the chart's
 * layout changes.
 */
#include "panel/trendplot.h"

#include <QChart>
#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace panel {

TrendWindow::View::View(QChart* chart, TrendWindow* window) : QChartView(chart), window_(window) {
    setMouseTracking(true);
    setRenderHint(QPainter::Antialiasing, false);
}

// Goes from view to scene to chart coordinates, the ones plotArea() is given in. A position beside
// the plot is clamped to its nearer edge; with 60 000 ms across 600 px, 150 px from the left edge
// is from_ + 15 000.
qint64 TrendWindow::View::timeAt(QPointF pos) const {
    const QRectF area = chart()->plotArea();
    const QPointF at = chart()->mapFromScene(mapToScene(pos.toPoint()));
    const double share = area.width() > 0 ? (at.x() - area.left()) / area.width() : 0.0;
    const auto span = double(window_->to_ - window_->from_);
    return window_->from_ + std::llround(std::clamp(share, 0.0, 1.0) * span);
}

void TrendWindow::View::wheelEvent(QWheelEvent* event) {
    // Qt reports 120 for one notch of a usual wheel. One notch forward scales the span by 0.8, two
    // by 0.64, one back by 1.25.
    const int notches = event->angleDelta().y() / 120;
    if (notches != 0) {
        window_->zoom(timeAt(event->position()), std::pow(0.8, notches));
    }
    event->accept();
}

void TrendWindow::View::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        dragFrom_ = event->position();
    }
    // Kept for every button: a right click, too, is told from a drag by its distance on release.
    pressedAt_ = event->position();
    event->accept();
}

void TrendWindow::View::mouseMoveEvent(QMouseEvent* event) {
    if (dragFrom_ && (event->buttons() & Qt::LeftButton)) {
        const QRectF area = chart()->plotArea();
        if (area.width() > 0) {
            const double dx = event->position().x() - dragFrom_->x();
            // Dragging right brings earlier times into view, hence the minus: 60 px of 600 with a
            // minute shown pans by -6000 ms. dragFrom_ then moves up to the pointer, so the next
            // event adds just its own distance.
            window_->pan(-std::llround(dx / area.width() * double(window_->to_ - window_->from_)));
        }
        dragFrom_ = event->position();
    }
    window_->showReadout(timeAt(event->position()));
    event->accept();
}

void TrendWindow::View::mouseReleaseEvent(QMouseEvent* event) {
    dragFrom_.reset();
    // A press and release in one place is a click; a drag has panned.
    if ((event->position() - pressedAt_).manhattanLength() < 4) {
        if (event->button() == Qt::LeftButton) {
            window_->placeCursor((event->modifiers() & Qt::ShiftModifier) ? Cursor::B : Cursor::A,
                                 timeAt(event->position()));
        } else if (event->button() == Qt::RightButton) {
            window_->clearCursors();
        }
    }
    event->accept();
}

TrendWindow::Traces::Traces(QChart* chart) : QGraphicsItem(chart), chart_(chart) {
    setZValue(4); // where Qt Charts puts its series: over the grid, under the legend
    setAcceptedMouseButtons(Qt::NoButton);
    setAcceptHoverEvents(false);
}

void TrendWindow::Traces::set(std::vector<Trace> traces, qint64 from, qint64 to,
                              std::pair<double, double> values,
                              std::pair<double, double> contacts) {
    // boundingRect() returns area_, and the scene must be told before that rectangle changes.
    prepareGeometryChange();
    traces_ = std::move(traces);
    from_ = from;
    to_ = to;
    values_ = values;
    contacts_ = contacts;
    area_ = chart_->plotArea();
    update();
}

void TrendWindow::Traces::setCursors(std::vector<std::pair<QString, qint64>> cursors) {
    cursors_ = std::move(cursors);
    update();
}

void TrendWindow::Traces::plotAreaChanged(const QRectF& area) {
    prepareGeometryChange();
    area_ = area;
    update();
}

void TrendWindow::Traces::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    if (area_.isEmpty() || to_ <= from_) {
        return;
    }
    painter->save();
    painter->setClipRect(area_);
    painter->setRenderHint(QPainter::Antialiasing, false);
    const double xScale = area_.width() / double(to_ - from_);
    QPolygonF line;
    for (const Trace& t : traces_) {
        // A trace's own range wins; without one a contact uses the contacts' range and a register
        // the shared one.
        const auto [low, high] = t.range ? *t.range : t.contact ? contacts_ : values_;
        if (t.points.isEmpty() || high <= low) {
            continue;
        }
        const double yScale = area_.height() / (high - low);
        line.resize(t.points.size());
        for (qsizetype i = 0; i < t.points.size(); ++i) {
            const QPointF& p = t.points[i];
            line[i] = {area_.left() + (p.x() - double(from_)) * xScale,
                       area_.bottom() - (p.y() - low) * yScale};
        }
        QPen pen(t.color, 0); // cosmetic: one pixel whatever the transform
        painter->setPen(pen);
        // A polyline of one point would show nothing.
        if (line.size() == 1) {
            painter->drawPoint(line[0]);
        } else {
            painter->drawPolyline(line);
        }
    }
    for (const auto& [letter, t] : cursors_) {
        if (t < from_ || t >= to_) {
            continue;
        }
        const double x = area_.left() + double(t - from_) * xScale;
        painter->setPen(QPen(Qt::black, 0, Qt::DashLine));
        painter->drawLine(QPointF(x, area_.top()), QPointF(x, area_.bottom()));
        painter->drawText(QPointF(x + 3, area_.top() + painter->fontMetrics().ascent() + 2),
                          letter);
    }
    painter->restore();
}

// Repeats the last height at the time of a change, giving a right angle instead of a slope: (0,
// 0), (10, 1) with offset 1.5 becomes (0, 1.5), (10, 1.5), (10, 2.5).
QList<QPointF> TrendWindow::Traces::steps(const QList<QPointF>& points, double offset) {
    QList<QPointF> out;
    out.reserve(points.size() * 2);
    for (const QPointF& p : points) {
        if (!out.isEmpty() && out.last().y() != p.y() + offset) {
            out.append({p.x(), out.last().y()});
        }
        out.append({p.x(), p.y() + offset});
    }
    return out;
}

QList<QPointF> TrendWindow::Traces::withoutFlatRuns(const QList<QPointF>& points) {
    QList<QPointF> out;
    out.reserve(points.size());
    for (qsizetype i = 0; i < points.size(); ++i) {
        // Neighbours are looked up in the input, not in what was kept: heights 5, 5, 5, 5, 7 leave
        // the first and fourth 5 and the 7.
        const bool inside = i > 0 && i + 1 < points.size() && points[i - 1].y() == points[i].y() &&
                            points[i + 1].y() == points[i].y();
        if (!inside) {
            out.append(points[i]);
        }
    }
    return out;
}

QList<QPointF> TrendWindow::Traces::envelope(const std::vector<history::Column>& columns,
                                             const std::function<double(qint32)>& value) {
    QList<QPointF> out;
    out.reserve(static_cast<qsizetype>(columns.size()) * 2);
    for (const history::Column& c : columns) {
        const double min = value(c.min);
        const double max = value(c.max);
        const QPointF low(double(c.minTime), min);
        const QPointF high(double(c.maxTime), max);
        if (c.min == c.max) {
            out.append(low);
            continue;
        }
        // With the line at 10 and a column from 2 to 9, the high end is 1 away and the low end 8,
        // so high goes first. Time decides in the first column alone, so x may step back within a
        // later one.
        const bool highFirst =
            out.isEmpty() ? c.maxTime < c.minTime
                          : std::abs(out.last().y() - max) < std::abs(out.last().y() - min);
        out.append(highFirst ? high : low);
        out.append(highFirst ? low : high);
    }
    return out;
}

} // namespace panel
