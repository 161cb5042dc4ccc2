#pragma once
// The trend window ("趋势"): a second top-level window that plots what the cycle read against
// time, from the trend model's min/max columns, so a redraw costs the plot's width, not the
// history. It follows the session (its watch list, record and cycles) and reads the exchange
// counts from the scheduler; it keeps no copy of the session's state. In place of the live view
// it can show a record read back from its file, never both in one plot.

#include "commands/watchlist.h"
#include "exchange/scheduler.h"
#include "history/cyclesample.h"
#include "history/recordreader.h"
#include "history/session.h"
#include "history/trendmodel.h"

#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QChart;
class QChartView;
class QDateTimeAxis;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QScrollArea;
class QTimer;
class QValueAxis;
class QVBoxLayout;

namespace panel {

class TrendWindow : public QWidget {
    Q_OBJECT
public:
    enum class Span { Minute, TenMinutes, Hour, All };

    // The counts of the status line come from scheduler (none: only what setCounts gives).
    explicit TrendWindow(history::Session& session, const exchange::Scheduler* scheduler = nullptr,
                         QWidget* parent = nullptr);
    ~TrendWindow() override;

    const commands::WatchList& watchList() const { return session_.watchList(); }
    // A watched register the PLC refused: marked in the list of series until the list changes.
    void setRefused(const QString& name, bool refused);
    // Whether a record is being written (to path): which of its two buttons is offered.
    void setRecording(const QString& path);
    void addSample(const history::CycleSample& sample);
    // The exchanges since start and the cycle's median, for the status line.
    void setCounts(const exchange::ExchangeCounts& counts, std::optional<double> cycleMedianMs);

    // The last span of time shown, following the newest cycle (ends zoom and pan).
    void setSpan(Span span);
    // Paused, the plot stands still while the history goes on filling; resumed, it follows again.
    void setPaused(bool paused);
    void setSeriesShown(const QString& name, bool shown);
    bool isSeriesShown(const QString& name) const;
    // Zoom on the time axis around time t by factor (< 1 in, > 1 out); pan by ms. Both stop
    // following the newest cycle until a span is chosen again.
    void zoom(qint64 t, double factor);
    void pan(qint64 ms);

    // The time range shown, [from, to) in ms since the epoch.
    qint64 shownFrom() const { return from_; }
    qint64 shownTo() const { return to_; }
    // What is under time t for the series shown, as the readout line words it.
    QString valueText(qint64 t) const;

    // What is shown, written out: a row per plot column and series shown ("time,series,min,max")
    // or the picture. False when the file cannot be written.
    bool exportCsv(const QString& path) const;
    bool exportPng(const QString& path);

    // Draws now. While cycles come in and the window is shown, it draws itself once the plot has
    // moved by a pixel: at most every kRedrawMs, at least every kSlowestRedrawMs.
    void redraw();
    static constexpr int kRedrawMs = 100;
    static constexpr int kSlowestRedrawMs = 10000;

    // Reads the record at path and shows it in place of the live view (span "All"); on a failure
    // nothing of it is shown and the view stays as it was. The window's button boxes the failure.
    history::RecordReadFailure openRecord(const QString& path);
    // Back to the live session's cycles (they went on filling its history meanwhile).
    void showLive();
    bool showsRecord() const { return file_ != nullptr; }

    // Each series on its own scale (its range beside its name) or all on one. Until the operator
    // chooses, the window chooses at each redraw: its own scales when a series that varies spans
    // less than 1/kFlattenedShare of the one axis's range, as it would lie nearly flat.
    void setOwnScales(bool own);
    bool ownScales() const { return ownScales_; }
    static constexpr double kFlattenedShare = 20;

    // Cursor A (a click) and B (shift+click) at time t; the window shows each shown series' value
    // at both and the differences.
    enum class Cursor { A, B };
    void placeCursor(Cursor which, qint64 t);
    void clearCursors();
    std::optional<qint64> cursorTime(Cursor which) const;
    // The cursors' lines as shown under the plot (empty without a cursor).
    QString cursorText() const;

    // The colour of the rank-th series shown: the first kDistinctColors stay apart (CIE76
    // distance of at least 30 between any two), later ones go round the hue circle.
    static QColor seriesColor(int rank);
    static constexpr int kDistinctColors = 20;
    // The chart's own legend names one line per series; past this many shown it would cut them to
    // squares, so the list of series (each with its colour) is the legend instead.
    static constexpr int kMostInLegend = 16;
    bool chartLegendShown() const;
    // The text of a series' entry in the list ("DT100", with its refusal or range).
    QString seriesListText(const QString& name) const;
    // Whether the series is in the list: a series the watch list dropped keeps its history but
    // leaves the list and the legend.
    bool isSeriesListed(const QString& name) const;

    // The history shown: the opened record's, else the live session's.
    const history::TrendModel& model() const { return file_ ? *file_ : model_; }
    QChart* chart() const { return chart_; }
    QChartView* chartView() const;
    // The plotted points of a series shown (empty if hidden).
    QList<QPointF> plotted(const QString& name) const;

public:
    // Message boxes go through here (tests answer them).
    std::function<void(const QString&)> showMessage;

    // The status line's words.
    static QString countsText(const exchange::ExchangeCounts& counts,
                              std::optional<double> cycleMedianMs);

protected:
    void showEvent(QShowEvent* event) override;

private:
    class View;
    class Traces;
    struct Plot {
        QCheckBox* box = nullptr;    // none for a series not listed
        QLineSeries* line = nullptr; // made when first shown
        bool refused = false;
        QString range; // on its own scale: the range it is drawn in
        QColor color;  // of its swatch in the list
    };

    // The watched registers of the samples that follow: their series, check boxes and the list's
    // text in the window's entry.
    void showWatchList(const commands::WatchList& list);
    void showCounts();
    // The list of series made again for the history shown: the fixed ones and those of its watch
    // list, each kept checked or not as it was.
    void rebuildSeries();
    void addSeriesBox(int series, std::optional<bool> checked);
    QLineSeries* lineOf(int series);
    bool isChecked(int series) const;
    void showSeriesText(int series);
    void showSwatch(int series, const QColor& color);
    void fitSeriesList();
    void openWithDialog();
    void scheduleRedraw();
    void followNewest();
    void showReadout(qint64 t);
    void showCursors();
    // Each shown series' value at t, or nothing where it has none.
    QStringList valuesAt(qint64 t) const;
    QString differenceText(int series, qint64 a, qint64 b) const;
    void exportWithDialog(bool png);
    void applyWatchText();
    int plotColumns() const;
    QString seriesValueText(int series, qint32 value) const;

    history::Session& session_;
    const exchange::Scheduler* scheduler_;
    history::TrendModel model_;                 // the live session's
    std::unique_ptr<history::TrendModel> file_; // an opened record's, shown in place of it
    std::vector<Plot> plots_;                   // by series of the history shown
    QChart* chart_ = nullptr;
    View* view_ = nullptr;
    Traces* traces_ = nullptr; // owned by the chart
    QDateTimeAxis* timeAxis_ = nullptr;
    QValueAxis* valueAxis_ = nullptr;
    QValueAxis* contactAxis_ = nullptr;
    QVBoxLayout* registerBoxes_ = nullptr;
    QVBoxLayout* contactBoxes_ = nullptr;
    QScrollArea* seriesList_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QPushButton* liveButton_ = nullptr;
    QCheckBox* ownScalesBox_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    QLabel* cursors_ = nullptr;
    QButtonGroup* spans_ = nullptr;
    QPushButton* pauseButton_ = nullptr;
    QLineEdit* watchEdit_ = nullptr;
    QPushButton* recordButton_ = nullptr;
    QPushButton* stopRecordButton_ = nullptr;
    QLabel* readout_ = nullptr;
    QLabel* status_ = nullptr;
    QTimer* redrawTimer_ = nullptr;

    Span span_ = Span::Minute;
    bool following_ = true;
    bool paused_ = false;
    qint64 from_ = 0;
    qint64 to_ = 0;
    bool ownScales_ = false;
    bool scalesChosen_ = false; // by the operator: no longer chosen at each redraw
    std::optional<qint64> cursorA_;
    std::optional<qint64> cursorB_;
};

} // namespace panel
