// fp0trendbench: the figures of the record and the trend, printed, never judged.
//   - the record's CPU per row (building it, writing it, syncing it) and what that is at three
//     rows a second;
//   - a day's record (260,000 rows) read back into the trend model, as the window opens one;
//   - the trend model's memory (its own count and the process's RSS) after 24 hours of cycles
//     fed in fast, with 10 and with 200 watched registers;
//   - a redraw of the trend window with an hour of history (and with a day, all shown), on the
//     platform Qt is given (offscreen or an X display);
//   - the CPU of the window shown and fed three cycles a second, against the same feed hidden.
// Options: --short (fewer rows and redraws: the smoke run); --redraw-only (the redraws alone,
// for a profiler); --picture FILE (the window with an hour of history, as a PNG).

#include "bench/procstat.h"
#include "history/record.h"
#include "history/recordreader.h"
#include "history/trendmodel.h"
#include "panel/trendwindow.h"

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace {

constexpr qint64 kCycleMs = 333;
constexpr qint64 kHourMs = 3'600'000;

qint64 cpuNs(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

commands::WatchList watchList(int registers) {
    commands::WatchList list;
    for (int i = 0; i < registers; ++i) {
        list.push_back({100 + i, commands::WatchFormat::Signed16});
    }
    return list;
}

history::CycleSample sample(qint64 t, qint64 n, std::size_t watched) {
    history::CycleSample s;
    s.time = QDateTime::fromMSecsSinceEpoch(t);
    s.run = true;
    s.dt = {{qint16(n), qint16(n / 3), qint16(n % 1000), qint16(-n), 7}};
    s.x = quint16(n);
    s.y = quint16(n >> 3);
    s.r = quint8(n >> 5);
    s.watched.resize(watched);
    for (std::size_t i = 0; i < watched; ++i) {
        s.watched[i] = (n * qint64(i + 1)) % 30000;
    }
    return s;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

void recordFigures(bool quick) {
    QTemporaryDir dir;
    const commands::WatchList watched = watchList(10);
    const int rows = quick ? 2000 : 20000;
    const history::CycleSample s =
        sample(QDateTime::currentMSecsSinceEpoch(), 12345, watched.size());

    qint64 t0 = cpuNs(CLOCK_THREAD_CPUTIME_ID);
    qint64 bytes = 0;
    for (int i = 0; i < rows; ++i) {
        bytes += history::Record::row(s, watched).size();
    }
    const double buildUs = double(cpuNs(CLOCK_THREAD_CPUTIME_ID) - t0) / 1000.0 / rows;

    // A burst: the syncer folds many rows into one sync.
    history::Record::Opened o = history::Record::open(dir.filePath("burst.csv"), watched);
    if (!o.record) {
        std::printf("record: cannot open a file in %s\n", qPrintable(dir.path()));
        return;
    }
    const qint64 p0 = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
    t0 = cpuNs(CLOCK_THREAD_CPUTIME_ID);
    for (int i = 0; i < rows; ++i) {
        o.record->append(s);
    }
    const double burstThreadUs = double(cpuNs(CLOCK_THREAD_CPUTIME_ID) - t0) / 1000.0 / rows;
    o.record.reset(); // joins the syncer: its CPU is in the process's count
    const double burstProcessUs = double(cpuNs(CLOCK_PROCESS_CPUTIME_ID) - p0) / 1000.0 / rows;

    // Paced at 50 rows a second, each row its own sync, as at the cycle's pace.
    const int paced = quick ? 25 : 150;
    history::Record::Opened q = history::Record::open(dir.filePath("paced.csv"), watched);
    const qint64 p1 = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
    qint64 inCycle = 0;
    for (int i = 0; i < paced; ++i) {
        const qint64 c = cpuNs(CLOCK_THREAD_CPUTIME_ID);
        q.record->append(s);
        inCycle += cpuNs(CLOCK_THREAD_CPUTIME_ID) - c;
        QThread::msleep(20);
    }
    q.record.reset();
    const double pacedProcessUs = double(cpuNs(CLOCK_PROCESS_CPUTIME_ID) - p1) / 1000.0 / paced;
    const double pacedThreadUs = double(inCycle) / 1000.0 / paced;

    std::printf("record, %lld bytes a row with 10 watched registers\n",
                static_cast<long long>(bytes / rows));
    std::printf("  building a row                      %8.2f us CPU\n", buildUs);
    std::printf("  a row in a burst (%5d rows)        %8.2f us CPU in the cycle's thread, %8.2f us "
                "with the sync thread\n",
                rows, burstThreadUs, burstProcessUs);
    std::printf(
        "  a row paced at 50/s, own sync       %8.2f us CPU in the cycle's thread, %8.2f us "
        "with the sync thread\n",
        pacedThreadUs, pacedProcessUs);
    std::printf("  at 3 rows a second                  %8.4f %% of one core (paced figure)\n",
                pacedProcessUs * 3.0 / 1e6 * 100.0);
}

void modelFigures(int registers) {
    const qint64 rssBefore = bench::sampleProcess(::getpid()).rssKb;
    {
        history::TrendModel model;
        const commands::WatchList watched = watchList(registers);
        model.setWatchList(watched);
        const qint64 cycles = 24 * kHourMs / kCycleMs;
        const qint64 start = QDateTime::currentMSecsSinceEpoch() - 24 * kHourMs;
        history::CycleSample s = sample(start, 0, watched.size());
        const qint64 c0 = cpuNs(CLOCK_THREAD_CPUTIME_ID);
        for (qint64 i = 0; i < cycles; ++i) {
            s.time = QDateTime::fromMSecsSinceEpoch(start + i * kCycleMs);
            s.dt = {{qint16(i), qint16(i / 3), qint16(i % 1000), qint16(-i), 7}};
            s.x = quint16(i);
            model.addSample(s);
        }
        const double perCycleUs =
            double(cpuNs(CLOCK_THREAD_CPUTIME_ID) - c0) / 1000.0 / double(cycles);
        const qint64 rss = bench::sampleProcess(::getpid()).rssKb;
        std::printf("trend model, 24 h at 3 cycles/s (%lld cycles), %d series (%d watched)\n",
                    static_cast<long long>(cycles), model.seriesCount(), registers);
        std::printf("  history held                        %8.1f MB\n",
                    double(model.bytes()) / 1024.0 / 1024.0);
        std::printf("  process RSS                         %8.1f MB (%.1f MB more than before)\n",
                    double(rss) / 1024.0, double(rss - rssBefore) / 1024.0);
        std::printf("  adding a cycle                      %8.2f us CPU\n", perCycleUs);
    }
}

// A day's record (260,000 rows at three a second, 10 watched registers) written, then read back
// into a trend model as the trend window opens it.
void openRecordFigures(bool quick) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("day.csv"));
    const commands::WatchList watched = watchList(10);
    const qint64 rows = quick ? 26'000 : 260'000;
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) {
            std::printf("opening a record: cannot write %s\n", qPrintable(path));
            return;
        }
        QByteArray chunk = history::Record::header(watched);
        const qint64 start = QDateTime::currentMSecsSinceEpoch() - rows * kCycleMs;
        for (qint64 i = 0; i < rows; ++i) {
            chunk += history::Record::row(sample(start + i * kCycleMs, i, watched.size()), watched);
            if (chunk.size() > (1 << 20)) {
                f.write(chunk);
                chunk.clear();
            }
        }
        f.write(chunk);
    }
    const double megabytes = double(QFileInfo(path).size()) / 1024.0 / 1024.0;
    QElapsedTimer wall;
    wall.start();
    const qint64 c0 = cpuNs(CLOCK_THREAD_CPUTIME_ID);
    history::TrendModel model;
    const history::RecordRead read = history::readRecord(path, model);
    const double cpuMs = double(cpuNs(CLOCK_THREAD_CPUTIME_ID) - c0) / 1e6;
    const double wallMs = double(wall.nsecsElapsed()) / 1e6;
    std::printf("opening a record of %lld rows (%.1f MB, %d watched)%s\n",
                static_cast<long long>(read.rows), megabytes, int(watched.size()),
                read.failure ? " FAILED" : "");
    std::printf(
        "  read into the trend model           %8.0f ms wall, %8.0f ms CPU (%.2f us a row)\n",
        wallMs, cpuMs, cpuMs * 1000.0 / double(std::max<qint64>(1, read.rows)));
    std::printf("  history held                        %8.1f MB\n",
                double(model.bytes()) / 1024.0 / 1024.0);
    // The same file as the window's "Open record…" takes it: read, then drawn whole.
    history::Session session;
    panel::TrendWindow window(session);
    window.resize(960, 600);
    window.show();
    QApplication::processEvents();
    wall.restart();
    const bool opened = !window.openRecord(path);
    QApplication::processEvents(); // the first paint
    std::printf("  opened in the trend window, drawn   %8.0f ms wall%s\n",
                double(wall.nsecsElapsed()) / 1e6, opened ? "" : " FAILED");
}

// Counts the paints of the widget it watches.
struct PaintCounter : QObject {
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }
};

void redrawFigures(bool quick, qint64 hours, panel::TrendWindow::Span span, bool many = true) {
    history::Session session;
    panel::TrendWindow window(session);
    const commands::WatchList watched = watchList(many ? 10 : 0);
    session.setWatchList(watched);
    if (many) {
        for (const char* contact : {"X0", "X1", "Y0", "R0"}) {
            window.setSeriesShown(contact, true);
        }
    }
    const qint64 cycles = hours * kHourMs / kCycleMs;
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - hours * kHourMs;
    for (qint64 i = 0; i < cycles; ++i) {
        window.addSample(sample(start + i * kCycleMs, i, watched.size()));
    }
    window.resize(1280, 720);
    window.show();
    window.setSpan(span);
    QApplication::processEvents();
    QChartView* view = window.chartView();
    PaintCounter paints;
    view->viewport()->installEventFilter(&paints);
    view->viewport()->repaint();
    QApplication::processEvents();
    const int rounds = quick ? 10 : 60;
    std::vector<double> total;
    std::vector<double> data;
    for (int i = 0; i < rounds; ++i) {
        // A new cycle, then the redraw the timer would do and the paint the event loop makes of
        // it: the plot's items hand their changes to the view, which paints them once.
        window.addSample(sample(start + (cycles + i) * kCycleMs, cycles + i, watched.size()));
        const int before = paints.count;
        QElapsedTimer t;
        t.start();
        window.redraw();
        const double d = double(t.nsecsElapsed()) / 1e6;
        while (paints.count == before && t.elapsed() < 5000) {
            QApplication::processEvents();
        }
        total.push_back(double(t.nsecsElapsed()) / 1e6);
        data.push_back(d);
        QApplication::processEvents(); // anything left over, outside the measure
    }
    int points = 0;
    for (int s = 0; s < window.model().seriesCount(); ++s) {
        points += int(window.plotted(window.model().seriesName(s)).size());
    }
    std::printf("trend window, %lld h of history, %s shown, %d series, %d points drawn, "
                "plot %d px wide (%s)\n",
                static_cast<long long>(hours),
                span == panel::TrendWindow::Span::All ? "all" : "the hour", many ? 19 : 5, points,
                int(window.chart()->plotArea().width()),
                qPrintable(QGuiApplication::platformName()));
    std::printf("  columns and series (redraw())       %8.2f ms median, %8.2f ms max\n",
                median(data), *std::max_element(data.begin(), data.end()));
    std::printf("  with the paint                      %8.2f ms median, %8.2f ms max\n",
                median(total), *std::max_element(total.begin(), total.end()));
    const QStringList args = QCoreApplication::arguments();
    if (const qsizetype at = args.indexOf(QStringLiteral("--picture"));
        at >= 0 && at + 1 < args.size() && span == panel::TrendWindow::Span::Hour) {
        window.grab().save(args[at + 1], "PNG");
    }
}

// CPU of the window shown and fed three cycles a second, against the same feed with it hidden.
void openWindowCpu(bool quick, panel::TrendWindow::Span span) {
    const commands::WatchList watched = watchList(10);
    const qint64 cycles = kHourMs / kCycleMs;
    const qint64 start = QDateTime::currentMSecsSinceEpoch() - kHourMs;
    const int seconds = quick ? 3 : 20;
    double percent[2] = {0, 0};
    for (const bool shown : {false, true}) {
        history::Session session;
        panel::TrendWindow window(session);
        session.setWatchList(watched);
        for (const char* contact : {"X0", "X1", "Y0", "R0"}) {
            window.setSeriesShown(contact, true);
        }
        qint64 n = 0;
        for (; n < cycles; ++n) {
            window.addSample(sample(start + n * kCycleMs, n, watched.size()));
        }
        window.resize(1280, 720);
        if (shown) {
            window.show();
        }
        window.setSpan(span);
        QApplication::processEvents();
        QTimer feed;
        feed.setTimerType(Qt::PreciseTimer);
        QObject::connect(&feed, &QTimer::timeout, [&] {
            window.addSample(sample(QDateTime::currentMSecsSinceEpoch(), n++, watched.size()));
        });
        feed.start(int(kCycleMs));
        QElapsedTimer wall;
        wall.start();
        const qint64 cpu0 = cpuNs(CLOCK_PROCESS_CPUTIME_ID);
        QEventLoop loop;
        QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
        loop.exec();
        percent[shown ? 1 : 0] =
            double(cpuNs(CLOCK_PROCESS_CPUTIME_ID) - cpu0) / 1e6 / double(wall.elapsed()) * 100.0;
    }
    std::printf("trend window fed 3 cycles/s for %d s, an hour of history, %s shown, 19 series\n",
                seconds, span == panel::TrendWindow::Span::Hour ? "the hour" : "the minute");
    std::printf("  CPU hidden %.2f %%, shown %.2f %%: %.2f points more\n", percent[0], percent[1],
                percent[1] - percent[0]);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    const bool quick = QCoreApplication::arguments().contains(QStringLiteral("--short"));
    if (QCoreApplication::arguments().contains(QStringLiteral("--redraw-only"))) {
        // The redraws alone, for a profiler.
        redrawFigures(quick, 1, panel::TrendWindow::Span::Hour);
        redrawFigures(quick, 24, panel::TrendWindow::Span::All);
        return 0;
    }
    recordFigures(quick);
    openRecordFigures(quick);
    modelFigures(10);
    modelFigures(200);
    redrawFigures(quick, 1, panel::TrendWindow::Span::Hour);
    redrawFigures(quick, 1, panel::TrendWindow::Span::Hour, false);
    redrawFigures(quick, 24, panel::TrendWindow::Span::All);
    openWindowCpu(quick, panel::TrendWindow::Span::Hour);
    openWindowCpu(quick, panel::TrendWindow::Span::Minute);
    return 0;
}
