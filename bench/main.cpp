// fp0bench: fp0panel against fp0sim on real ptys, with an ideal client beside it in the same
// run, then at other rates and gaps over a pty and TCP, then fp0ctl's MQTT bridges at scale.
// Prints tables of figures and ratios. It fails only when it cannot measure the panel; the MQTT
// part says why it cannot measure and the run goes on, since a machine may have no mosquitto.

#include "bench/cannotmeasure.h"
#include "bench/historybench.h"
#include "bench/lines.h"
#include "bench/measurements.h"
#include "bench/mqttbench.h"
#include "bench/options.h"
#include "bench/processes.h"
#include "bench/report.h"

#include <QApplication>

#include <cstdio>
#include <optional>

namespace {

// Today's table: the defaults (9600, gap 10, a pty) beside the ideal client, clicks and launches.
// Returns the paced side by side, for the cost of an exchange.
bench::SideBySide measureDefaultLine(const bench::Options& o) {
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
        measureSideBySide(o, {QStringLiteral("--no-pacing")}, o.unpacedSeconds, false);
    note(QStringLiteral("click-to-wire, %1 clicks in-process").arg(o.clicks));
    const ClickFigures clicks = measureClicks(o);
    report(o, launch, paced, unpaced, clicks);
    return paced;
}

// The 115200 row with gap 0 over a pty, among those measured.
const bench::LineRow* fastPtyRow(const std::vector<bench::LineRow>& rows) {
    for (const bench::LineRow& r : rows) {
        if (!r.tcp && r.baud == 115200 && r.gapMs == 0) {
            return &r;
        }
    }
    return nullptr;
}

// --cpu-only: the cost of an exchange alone. A build too old for fp0panel's line options cannot
// run the fast row; that row then says why, and the default one still counts.
void measureExchangeCost(const bench::Options& o) {
    using namespace bench;
    note(QStringLiteral("the default line, %1 s").arg(o.pollSeconds));
    const SideBySide paced = measureSideBySide(o, {}, o.pollSeconds);
    note(QStringLiteral("115200 baud with gap 0 over a pty, %1 s").arg(o.lineSeconds));
    std::vector<LineRow> rows;
    QString whyNot;
    try {
        rows = measureLines(o);
    } catch (const CannotMeasure& e) {
        whyNot = e.why;
    }
    reportExchangeCost(paced, fastPtyRow(rows), whyNot);
}

void measurePlantNetwork(const bench::Options& o) {
    QString whyNot;
    const std::vector<bench::MqttRow> rows = bench::measureMqtt(o, whyNot);
    bench::reportMqtt(o, rows, whyNot);
}

} // namespace

int main(int argc, char* argv[]) {
    using namespace bench;
    const HeadlessEnvironment headless;
    QApplication app(argc, argv);
    try {
        const Options o = parseOptions(app);
        if (!o.beside.isEmpty()) {
            reportBeside(o, measureBeside(o));
            return 0;
        }
        if (o.cpuOnly) {
            measureExchangeCost(o);
            return 0;
        }
        if (o.onlyMqtt) {
            measurePlantNetwork(o);
            return 0;
        }
        std::optional<SideBySide> paced;
        if (!o.onlyLines) {
            paced = measureDefaultLine(o);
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
        if (paced) {
            reportExchangeCost(*paced, fastPtyRow(lines), QStringLiteral("not in this run"));
        }
        if (!o.onlyLines) {
            measurePlantNetwork(o);
        }
    } catch (const CannotMeasure& e) {
        std::fprintf(stderr, "fp0bench: cannot measure: %s\n", qPrintable(e.why));
        return 1;
    }
    return 0;
}
