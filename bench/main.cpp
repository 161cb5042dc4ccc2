// fp0bench: fp0panel against fp0sim on real ptys, with an ideal client beside it in the same
// run, then at other rates and gaps over a pty and TCP. Prints tables of figures and ratios. It
// fails only when it cannot measure.

#include "bench/cannotmeasure.h"
#include "bench/historybench.h"
#include "bench/lines.h"
#include "bench/measurements.h"
#include "bench/options.h"
#include "bench/processes.h"
#include "bench/report.h"

#include <QApplication>

#include <cstdio>

namespace {

// Today's table: the defaults (9600, gap 10, a pty) beside the ideal client, clicks and launches.
void measureDefaultLine(const bench::Options& o) {
    using namespace bench;
    note(QStringLiteral("launch to first frame, %1 launches").arg(o.launches));
    const LaunchFigures launch = measureLaunch(o);
    note(QStringLiteral("paced polling side by side, %1 s").arg(o.pollSeconds));
    const SideBySide paced = measureSideBySide(o, {}, o.pollSeconds);
    if (paced.ours.periodMs.size() < 50 && !o.quick) {
        note(QStringLiteral("only %1 whole cycles").arg(paced.ours.periodMs.size()));
    }
    if (paced.ours.periodMs.empty() || paced.ideal.periodMs.empty()) {
        fail(QStringLiteral("no whole poll cycle in the trace"));
    }
    note(QStringLiteral("unpaced polling side by side, %1 s").arg(o.unpacedSeconds));
    const SideBySide unpaced =
        measureSideBySide(o, {QStringLiteral("--no-pacing")}, o.unpacedSeconds);
    note(QStringLiteral("click-to-wire, %1 clicks in-process").arg(o.clicks));
    const ClickFigures clicks = measureClicks(o);
    report(o, launch, paced, unpaced, clicks);
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace bench;
    const HeadlessEnvironment headless;
    QApplication app(argc, argv);
    try {
        const Options o = parseOptions(app);
        if (!o.onlyLines) {
            measureDefaultLine(o);
            note(QStringLiteral("watched registers and the record, %1 s").arg(o.pollSeconds));
            measureHistory(o);
        }
        note(o.quick ? QStringLiteral("115200 baud with gap 0 over a pty and TCP, %1 s each")
                           .arg(o.lineSeconds)
                     : QStringLiteral("three rates, two gaps, pty and TCP, %1 s each")
                           .arg(o.lineSeconds));
        const std::vector<LineRow> lines = measureLines(o);
        note(QStringLiteral("TCP listener gone and back, %1 times").arg(o.takeUps));
        const TakeUpFigures takeUp = measureTakeUp(o);
        reportLines(o, lines, takeUp);
    } catch (const CannotMeasure& e) {
        std::fprintf(stderr, "fp0bench: cannot measure: %s\n", qPrintable(e.why));
        return 1;
    }
    return 0;
}
