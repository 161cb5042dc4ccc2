#pragma once
// The trend window's plot: the chart view the operator zooms, pans and points at, and the item
// that paints the lines, with the shapes it draws them in. Private to the panel library.

#include "panel/trendwindow.h"

#include <QChartView>
#include <QGraphicsItem>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace panel {

// The plot: the wheel zooms on the time axis around the pointer, a drag pans it, and the pointer
// shows what is under it. A click places cursor A, shift+click cursor B, a right click takes
// both away.
class TrendWindow::View : public QChartView {
public:
    View(QChart* chart, TrendWindow* window);

    qint64 timeAt(QPointF pos) const;

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    TrendWindow* window_;
    std::optional<QPointF> dragFrom_;
    QPointF pressedAt_;
};

// The plotted lines, drawn on the chart's plot area over its grid and under its legend. Qt
// Charts' own line series strokes an outline of its whole line for the mouse on every change of
// its points and paints it a segment at a time: with a few dozen series of a thousand columns
// that alone is more than a frame's time. The series stay in the chart, empty, for the legend.
class TrendWindow::Traces : public QGraphicsItem {
public:
    struct Trace {
        QColor color;
        bool contact = false;
        QList<QPointF> points; // ms since the epoch, value
        // Where its own scale puts it (low, high), drawn over the plot's whole height; none:
        // the axis it shares.
        std::optional<std::pair<double, double>> range;
    };

    explicit Traces(QChart* chart);

    // The lines and the ranges they are drawn in, all at once.
    void set(std::vector<Trace> traces, qint64 from, qint64 to, std::pair<double, double> values,
             std::pair<double, double> contacts);
    void plotAreaChanged(const QRectF& area);
    // The cursors' vertical lines, each with its letter.
    void setCursors(std::vector<std::pair<QString, qint64>> cursors);
    const std::vector<Trace>& traces() const { return traces_; }

    QRectF boundingRect() const override { return area_; }
    void paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) override;

    // A contact's points as steps: it holds each value until the next is read.
    static QList<QPointF> steps(const QList<QPointF>& points, double offset);
    // Inside a run of points at one height only its two ends draw anything: the rest go, so a
    // flat stretch costs the plot two points, however many columns it spans.
    static QList<QPointF> withoutFlatRuns(const QList<QPointF>& points);
    // A register's columns as one line. Each column is a vertical stroke from its minimum to its
    // maximum, entered at the end nearer to where the line stands: the stroke between two columns
    // then stays as short as the data allow. Taken in the order read, a value that swings within
    // every column would draw each column's height twice, once up its stroke and once across to
    // the next, and the raster engine's time goes with the pixels it fills.
    // `value` turns a column's keys into where they plot (history::TrendModel::plotValue).
    static QList<QPointF> envelope(const std::vector<history::Column>& columns,
                                   const std::function<double(qint32)>& value);

private:
    QChart* chart_;
    std::vector<Trace> traces_;
    QRectF area_;
    qint64 from_ = 0;
    qint64 to_ = 0;
    std::pair<double, double> values_{-1, 1};
    std::pair<double, double> contacts_{0, 1};
    std::vector<std::pair<QString, qint64>> cursors_;
};

} // namespace panel
