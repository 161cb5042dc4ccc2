/*
 * Turns the figures of a finished run into text on standard output. Each report function reduces
 * its lists of samples with summarize(), or takes figures already reduced, fills a Table with
 * ready-made strings and prints it between a preamble and closing remarks. Where a figure has a
 * target, the comparison is made on the unrounded number, not on the text in the cell. The
 * functions keep nothing between calls, so they can be called in any order; the order of the calls
 * is just the order of the output.
 */
#include "bench/report.h"

#include "bench/stats.h"

#include <QFile>
#include <QSysInfo>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace bench {
namespace {

// Always fixed notation, so that a very small or large figure does not switch to an exponent in
// the middle of a column.
QString num(double v, int decimals) {
    return QString::number(v, 'f', decimals);
}

// Gives an empty cell rather than a division by zero when there is nothing to compare with.
QString ratio(double a, double b) {
    return b > 0 ? num(a / b, 3) : QString();
}

// A missed target is bold in Markdown, so that it stands out in a long table.
QString verdict(bool met) {
    return met ? QStringLiteral("yes") : QStringLiteral("**no**");
}

// A Markdown table that is also readable as plain text. Row 0 is the header and fixes the number
// of columns. Rows are only collected until print(), because the column widths depend on all of
// them.
class Table {
public:
    explicit Table(QStringList header) { rows_ << std::move(header); }
    void add(QStringList row) {
        // A row may stop after its last filled cell; the rest is padded with empty ones. A row
        // must not be longer than the header, because print() keeps one width for each header
        // cell.
        while (row.size() < rows_.front().size()) {
            row << QString();
        }
        rows_ << std::move(row);
    }
    void print() const {
        // Starts at 3 so that even a column of very short cells gets a proper rule. Widths count
        // QString characters, so "≤" counts as one although it takes several bytes when printed.
        std::vector<qsizetype> width(static_cast<std::size_t>(rows_.front().size()), 3);
        for (const QStringList& r : rows_) {
            for (qsizetype c = 0; c < r.size(); ++c) {
                width[static_cast<std::size_t>(c)] =
                    std::max(width[static_cast<std::size_t>(c)], r[c].size());
            }
        }
        auto line = [&](const QStringList& r) {
            QString out = QStringLiteral("|");
            for (qsizetype c = 0; c < r.size(); ++c) {
                const qsizetype w = width[static_cast<std::size_t>(c)];
                // The first column holds names and is set left, the others hold figures and are
                // set right. The padding is done before the conversion to bytes, which would
                // otherwise upset the alignment.
                out += u' ' + (c == 0 ? r[c].leftJustified(w) : r[c].rightJustified(w)) +
                       QStringLiteral(" |");
            }
            std::printf("%s\n", qPrintable(out));
        };
        line(rows_.front());
        QString rule = QStringLiteral("|");
        for (std::size_t c = 0; c < width.size(); ++c) {
            // The colon marks the side a column is aligned to. One more dash than the width makes
            // up for the two spaces around a cell: width 3 gives ":----", five characters, like a
            // space, three characters and a space.
            rule += (c == 0 ? QStringLiteral(":") + QString(width[c] + 1, u'-')
                            : QString(width[c] + 1, u'-') + QStringLiteral(":")) +
                    u'|';
        }
        std::printf("%s\n", qPrintable(rule));
        // Row 0 has been printed above the rule already.
        for (qsizetype i = 1; i < rows_.size(); ++i) {
            line(rows_[i]);
        }
    }

private:
    QList<QStringList> rows_;
};

// Names the hardware and software under the figures, since timings from different machines do not
// compare.
QString machine() {
    QFile cpuinfo(QStringLiteral("/proc/cpuinfo"));
    QString model;
    if (cpuinfo.open(QIODevice::ReadOnly)) {
        for (const QByteArray& l : cpuinfo.readAll().split('\n')) {
            // The file repeats this line for each CPU, so the first is enough. Where the kernel
            // writes no such line the model stays empty and the architecture is named instead.
            if (l.startsWith("model name")) {
                model = QString::fromLatin1(l.mid(l.indexOf(':') + 1).trimmed());
                break;
            }
        }
    }
    return QStringLiteral("%1, %2 CPUs, Linux %3, Qt %4")
        .arg(model.isEmpty() ? QSysInfo::currentCpuArchitecture() : model)
        .arg(QThread::idealThreadCount())
        .arg(QSysInfo::kernelVersion(), QString::fromLatin1(qVersion()));
}

} // namespace

// Prints the main run: the table against the ideal client, the floor and the targets, then where
// the gap goes and what the polling costs. Needs paced.seconds above 0, as the CPU figures are
// divided by it.
void report(const Options& o, const LaunchFigures& launch, const SideBySide& paced,
            const SideBySide& unpaced, const ClickFigures& clicks) {
    const Summary oc = summarize(paced.ours.periodMs);
    const Summary ic = summarize(paced.ideal.periodMs);
    const Summary og = summarize(paced.ours.gapMs);
    const Summary ig = summarize(paced.ideal.gapMs);
    // The least a cycle can take by calculation, as the median over our own cycles; the ideal
    // client's measured cycle is a separate yardstick.
    const double floor = summarize(paced.ours.floorMs).median;
    // Allows each exchange of the cycle 10.5 ms beyond the floor. Were kPolls 4 and the floor 300
    // ms, the target would be 342 ms.
    const double cycleTarget = floor + kPolls * 10.5;
    const Summary lat = summarize(clicks.latencyMs);
    const Summary rest = summarize(clicks.restMs);
    const Summary excess = summarize(clicks.excessMs);
    const Summary start = summarize(launch.ms);
    // Scales CPU time to a minute, so that runs of different length compare. 90000 µs over 18 s is
    // 0.09 s times 3.33, or 0.3 s a minute, and that is 0.5 % of a core.
    const double perMinute = 60.0 / paced.seconds;
    const double oursCpuS = double(paced.oursCpuUs) / 1e6 * perMinute;
    const double idealCpuS = double(paced.idealCpuUs) / 1e6 * perMinute;
    const double oursCore = oursCpuS / 60.0 * 100.0;
    const double idealCore = idealCpuS / 60.0 * 100.0;
    const double peakMb = double(paced.peakRssKb) / 1024.0;
    // From exchanges per second to ms per exchange: 80 a second is 12.5 ms. A rate of 0 gives 0
    // instead of a division by zero.
    const double oursPerExchange = unpaced.oursRate > 0 ? 1000.0 / unpaced.oursRate : 0;
    const double idealPerExchange = unpaced.idealRate > 0 ? 1000.0 / unpaced.idealRate : 0;

    // The counts of cycles, launches and clicks come from the samples themselves, so they say what
    // was measured and not what was asked for.
    std::printf("\nfp0panel benchmark (%s run): %d poll cycles side by side with the ideal client "
                "over %.0f s,\n9600 8O1 paced, %.0f ms scan; %d launches; %d clicks; %.0f s "
                "unpaced.\n%s\n\n",
                o.quick ? "short" : "full", oc.n, paced.seconds, kScanMs, int(launch.ms.size()),
                int(clicks.latencyMs.size()), unpaced.seconds, qPrintable(machine()));

    Table t({QStringLiteral("figure"), QStringLiteral("fp0panel"), QStringLiteral("ideal"),
             QStringLiteral("ours/ideal"), QStringLiteral("floor"), QStringLiteral("ours/floor"),
             QStringLiteral("target"), QStringLiteral("met")});
    // The median and the p95 are held to the same target; the maximum below is shown without one.
    t.add({QStringLiteral("poll cycle median (ms)"), num(oc.median, 1), num(ic.median, 1),
           ratio(oc.median, ic.median), num(floor, 1), ratio(oc.median, floor),
           QStringLiteral("≤ %1").arg(num(cycleTarget, 1)), verdict(oc.median <= cycleTarget)});
    t.add({QStringLiteral("poll cycle p95 (ms)"), num(oc.p95, 1), num(ic.p95, 1),
           ratio(oc.p95, ic.p95), num(floor, 1), ratio(oc.p95, floor),
           QStringLiteral("≤ %1").arg(num(cycleTarget, 1)), verdict(oc.p95 <= cycleTarget)});
    t.add({QStringLiteral("poll cycle max (ms)"), num(oc.max, 1), num(ic.max, 1),
           ratio(oc.max, ic.max), num(floor, 1), ratio(oc.max, floor)});
    // The distance between the two medians, shared out over the polls of a cycle: 340 ms against
    // 300 ms with 4 polls would be 10 ms an exchange. Unlike the cycle target, this does not
    // depend on the calculated floor.
    const double beyondIdeal = (oc.median - ic.median) / kPolls;
    t.add({QStringLiteral("poll cycle beyond the ideal, per exchange (ms)"), num(beyondIdeal, 2),
           QString(), QString(), QString(), QString(), QStringLiteral("≤ 10.50"),
           verdict(beyondIdeal <= 10.5)});
    t.add({QStringLiteral("gap per exchange median (ms)"), num(og.median, 2), num(ig.median, 2),
           QString(), QString(), QString(), QStringLiteral("≤ 10.50"), verdict(og.median <= 10.5)});
    t.add({QStringLiteral("gap per exchange p95 (ms)"), num(og.p95, 2), num(ig.p95, 2), QString(),
           QString(), QString(), QStringLiteral("≤ 12.00"), verdict(og.p95 <= 12.0)});
    t.add({QStringLiteral("gap per exchange max (ms)"), num(og.max, 2), num(ig.max, 2)});
    t.add({QStringLiteral("unpaced exchanges per second"), num(unpaced.oursRate, 1),
           num(unpaced.idealRate, 0), ratio(unpaced.oursRate, unpaced.idealRate)});
    t.add({QStringLiteral("unpaced time per exchange (ms)"), num(oursPerExchange, 3),
           num(idealPerExchange, 3), ratio(oursPerExchange, idealPerExchange)});
    t.add({QStringLiteral("unpaced, ours beyond the 10 ms tick (ms)"),
           num(oursPerExchange - kTickMs, 3), QString(), QString(), QString(), QString(),
           QStringLiteral("≤ 0.500"), verdict(oursPerExchange - kTickMs <= 0.5)});
    t.add({QStringLiteral("click-to-wire median (ms)"), num(lat.median, 2)});
    t.add({QStringLiteral("click-to-wire p95 (ms)"), num(lat.p95, 2)});
    t.add({QStringLiteral("click-to-wire max (ms)"), num(lat.max, 2)});
    t.add({QStringLiteral("rest of exchange at the click, median (ms)"), num(rest.median, 2)});
    t.add({QStringLiteral("click-to-wire beyond that rest, median (ms)"), num(excess.median, 2)});
    // The verdict rests on clicks.withinTarget and not on the maximum in the same row: each click
    // has to be within its target. 98 of 100 prints "**no** (98/100)".
    t.add({QStringLiteral("click-to-wire beyond that rest, max (ms)"), num(excess.max, 2),
           QString(), QString(), QString(), QString(), QStringLiteral("≤ 11.00"),
           verdict(clicks.withinTarget == int(clicks.latencyMs.size())) +
               QStringLiteral(" (%1/%2)").arg(clicks.withinTarget).arg(clicks.latencyMs.size())});
    // This row and the next state one limit in two units: 0.6 s of CPU in 60 s is 1 % of a core.
    t.add({QStringLiteral("CPU per minute of polling (s)"), num(oursCpuS, 3), num(idealCpuS, 3),
           ratio(oursCpuS, idealCpuS), QString(), QString(), QStringLiteral("≤ 0.600"),
           verdict(oursCpuS <= 0.6)});
    t.add({QStringLiteral("CPU while polling (% of a core)"), num(oursCore, 2), num(idealCore, 2),
           QString(), QString(), QString(), QStringLiteral("≤ 1.00"), verdict(oursCore <= 1.0)});
    // The kernel's kB divided by 1024, so the limit of 60.0 lies at 61440 kB.
    t.add({QStringLiteral("peak resident memory (MB)"), num(peakMb, 1), QString(), QString(),
           QString(), QString(), QStringLiteral("≤ 60.0"), verdict(peakMb <= 60.0)});
    // Shown in seconds but compared in ms, hence 400.0 beside a target of 0.400.
    t.add({QStringLiteral("launch to first frame median (s)"), num(start.median / 1000.0, 3),
           QString(), QString(), QString(), QString(), QStringLiteral("≤ 0.400"),
           verdict(start.median <= 400.0)});
    t.add({QStringLiteral("launch to first frame max (s)"), num(start.max / 1000.0, 3), QString(),
           QString(), QString(), QString(), QStringLiteral("≤ 0.400"),
           verdict(start.max <= 400.0)});
    t.print();

    // The five parts follow one another from the end of a reply to the start of the next frame.
    // Each is summarized by itself, so their medians need not add up to the median of the gap.
    const Summary dl = summarize(clicks.deliveryMs);
    const Summary hd = summarize(clicks.handlingMs);
    const Summary tm = summarize(clicks.timerMs);
    const Summary tk = summarize(clicks.tickMs);
    const Summary wo = summarize(clicks.writeOutMs);
    std::printf("\nWhere the gap goes, in-process window on its own simulator (%d gaps), "
                "median / p95 / max in ms:\n",
                dl.n);
    auto part = [](const char* what, const Summary& s) {
        std::printf("  %-58s %6.3f / %6.3f / %6.3f\n", what, s.median, s.p95, s.max);
    };
    part("last reply character written -> port hands it up", dl);
    part("reply handling, until the tick is armed", hd);
    part("tick armed -> its timer event (10 ms interval)", tm);
    part("timer event -> next frame handed to the port", tk);
    part("frame handed to the port -> first character at the line", wo);
    std::printf("\nfp0panel while polling: %.0f wake-ups per second, %d threads, resident "
                "%.1f MB now.\n",
                double(paced.oursWakeups) / paced.seconds, paced.threads,
                double(paced.rssKb) / 1024.0);
    // The sign goes into the word and the number stays positive: a cycle of 296 ms against a floor
    // of 300 ms with 4 polls would read "1.00 ms an exchange under the floor".
    std::printf("The floor counts every character at 11 bits / 9600 baud plus the scan; the "
                "ideal client's cycle is what\nthis simulator allows: %.2f ms an exchange "
                "%s the floor.\n",
                std::abs(ic.median - floor) / kPolls, ic.median < floor ? "under" : "over");
    // Goes to standard error through note(), so it does not mix with the tables.
    if (!clicks.messages.isEmpty()) {
        note(QStringLiteral("the in-process window showed messages: ") +
             clicks.messages.join(QStringLiteral(" | ")));
    }
}

// Prints one row for each line measured, then how soon TCP is taken up again. Needs seconds above
// 0 in each row.
void reportLines(const Options& o, const std::vector<LineRow>& rows, const TakeUpFigures& takeUp) {
    constexpr double kCycleTarget = 1.03; // with gap 0: within 3 % of the optimum
    constexpr double kCoreTarget = 3.0;   // % of a core at 115200 with gap 0
    constexpr double kTakeUpTargetMs = 1500.0;
    std::printf("\nfp0panel at other rates and gaps (%s run), %s%d s each after a second's "
                "start-up; fp0sim paced at the\nsame rate with a %.0f ms scan, on a pty or on TCP "
                "loopback (fp0panel --port tcp://127.0.0.1:PORT). The optimum\nof a cycle: "
                "each poll's frame and reply characters at 11 bits a character, plus its scan. "
                "The ideal\nclient's cycle (on a simulator of its own, beside) is what the "
                "simulator and the line allow. The gaps: medians of\na reply's last character to "
                "the next frame's first.\n\n",
                o.quick ? "short" : "full", o.quick ? "only 115200 with gap 0, " : "",
                o.lineSeconds, kScanMs);
    // "target" and "met" appear twice: the first pair judges the cycle, the second the CPU share.
    // The cells are matched by position only, so a change here has to be made in the rows below as
    // well.
    Table t({QStringLiteral("line"),
             QStringLiteral("baud"),
             QStringLiteral("gap (ms)"),
             QStringLiteral("cycles"),
             QStringLiteral("cycle median (ms)"),
             QStringLiteral("cycle p95 (ms)"),
             QStringLiteral("ideal (ms)"),
             QStringLiteral("optimum (ms)"),
             QStringLiteral("gap (ms)"),
             QStringLiteral("ideal gap (ms)"),
             QStringLiteral("median/optimum"),
             QStringLiteral("target"),
             QStringLiteral("met"),
             QStringLiteral("exchanges/s"),
             QStringLiteral("wake-ups/exchange"),
             QStringLiteral("syscalls/exchange"),
             QStringLiteral("CPU per minute (s)"),
             QStringLiteral("% of a core"),
             QStringLiteral("target"),
             QStringLiteral("met")});
    for (const LineRow& r : rows) {
        const Summary c = summarize(r.cycles.periodMs);
        // Worked out for each row, because the characters' share of the time changes with the baud
        // rate.
        const double optimum = summarize(r.cycles.floorMs).median;
        const double cpuS = double(r.cpuUs) / 1e6 * 60.0 / r.seconds;
        const double core = cpuS / 60.0 * 100.0;
        QStringList row{r.tcp ? QStringLiteral("TCP") : QStringLiteral("pty"),
                        QString::number(r.baud),
                        QString::number(r.gapMs),
                        QString::number(c.n),
                        num(c.median, 2),
                        num(c.p95, 2),
                        num(summarize(r.ideal.periodMs).median, 2),
                        num(optimum, 2),
                        num(summarize(r.cycles.gapMs).median, 3),
                        num(summarize(r.ideal.gapMs).median, 3),
                        ratio(c.median, optimum)};
        // The cycle target applies only without a gap, since a gap adds its own time to each
        // exchange. An optimum of 100 ms allows a median of 103 ms.
        if (r.gapMs == 0) {
            row << QStringLiteral("≤ %1").arg(num(kCycleTarget, 3))
                << verdict(c.median <= optimum * kCycleTarget);
        } else {
            // Two empty cells hold the place of target and verdict, or the following figures would
            // slide into the wrong columns.
            row << QString() << QString();
        }
        // The number of exchanges in the window, from the rate and its length, to spread the
        // wake-ups over.
        const double exchanges = r.rate * r.seconds;
        // Has no value when the calls could not be counted, and the cell then shows "?", which is
        // not the same as 0 calls.
        const std::optional<double> calls = r.syscalls.perExchange(r.rate);
        row << num(r.rate, 1) << (exchanges > 0 ? num(double(r.wakeups) / exchanges, 1) : QString())
            << (calls ? num(*calls, 1) : QStringLiteral("?")) << num(cpuS, 3) << num(core, 2);
        // The CPU target is set for the fastest case alone. Other rows end here and add() fills in
        // their last two cells.
        if (r.gapMs == 0 && r.baud == 115200) {
            row << QStringLiteral("≤ %1").arg(num(kCoreTarget, 2)) << verdict(core <= kCoreTarget);
        }
        t.add(row);
    }
    t.print();
    // The reason is printed once, taken from the first row, instead of being repeated for each
    // line.
    if (!rows.empty() && !rows.front().syscalls.count) {
        std::printf("syscalls/exchange ?: cannot measure, %s\n",
                    qPrintable(rows.front().syscalls.whyNot));
    }
    const Summary up = summarize(takeUp.ms);
    QStringList downs;
    for (const int d : takeUp.downMs) {
        downs << QString::number(d);
    }
    // Judged by the slowest take-up, so a good median does not hide a single late one.
    std::printf("\nTCP taken up again: fp0sim stopped, nothing listening for %s ms, then started "
                "on the same port;\nfrom its start to fp0panel's first frame there: median %.0f "
                "ms, max %.0f ms over %d (target ≤ %.0f ms: %s).\n",
                qPrintable(downs.join(QStringLiteral(", "))), up.median, up.max, up.n,
                kTakeUpTargetMs, qPrintable(verdict(up.max <= kTakeUpTargetMs)));
}

// Compares the default line with the fastest one by cost per exchange. `fast` may be null when
// that line could not be measured, and then `fastWhyNot` has to say why. The pointer is only read
// during the call.
void reportExchangeCost(const SideBySide& paced, const LineRow* fast, const QString& fastWhyNot) {
    std::printf("\nWhat an exchange costs fp0panel: the CPU share and the wake-ups (its threads' "
                "context switches, voluntary\nand not, from /proc) over the window measured; the "
                "system calls counted by the kernel (perf's syscall\ntracepoint) in up to %d s "
                "after it, so that perf's own cost is not in the CPU share.\n\n",
                kSyscallSeconds);
    Table t({QStringLiteral("line"), QStringLiteral("exchanges/s"), QStringLiteral("% of a core"),
             QStringLiteral("system calls/exchange"), QStringLiteral("wake-ups/exchange")});
    auto perExchange = [](const std::optional<double>& v) {
        return v ? num(*v, 1) : QStringLiteral("cannot measure");
    };
    const double pacedExchanges = paced.oursRate * paced.seconds;
    // Here the share comes straight from the window: 90000 µs over 18 s is 0.5 %. The system calls
    // were counted in a window of their own, so they are related to the rate and not to this
    // window's exchanges.
    t.add({QStringLiteral("9600, gap 10, paced (the default)"), num(paced.oursRate, 1),
           num(double(paced.oursCpuUs) / 1e6 / paced.seconds * 100.0, 2),
           perExchange(paced.oursSyscalls.perExchange(paced.oursRate)),
           pacedExchanges > 0 ? num(double(paced.oursWakeups) / pacedExchanges, 1) : QString()});
    if (fast) {
        const double exchanges = fast->rate * fast->seconds;
        t.add({QStringLiteral("115200, gap 0, pty"), num(fast->rate, 1),
               num(double(fast->cpuUs) / 1e6 / fast->seconds * 100.0, 2),
               perExchange(fast->syscalls.perExchange(fast->rate)),
               exchanges > 0 ? num(double(fast->wakeups) / exchanges, 1) : QString()});
    } else {
        // The row stays in the table with its remaining cells empty, so that the missing line is
        // noticed.
        t.add({QStringLiteral("115200, gap 0, pty"), QStringLiteral("cannot measure")});
    }
    t.print();
    // The reasons are collected and printed below the table, where they have room for a whole
    // sentence.
    QStringList why;
    if (!paced.oursSyscalls.count) {
        why << QStringLiteral("system calls: ") + paced.oursSyscalls.whyNot;
    }
    if (!fast) {
        why << QStringLiteral("115200, gap 0: ") + fastWhyNot;
    }
    for (const QString& w : why) {
        std::printf("Cannot measure %s\n", qPrintable(w));
    }
}

// Rows and a reason can both be present: the rows that were measured are printed first and the
// reason follows them. With no rows there is no table, only the reason.
void reportMqtt(const Options& o, const std::vector<MqttRow>& rows, const QString& whyNot) {
    std::printf("\nThe plant network (%s run): N fp0sim at 115200 baud, N `fp0ctl --gap 0 bridge` "
                "(one per\nsimulator) and one mosquitto on 127.0.0.1, %d s each; DT0 set on each "
                "line every %d ms, the lines\ntaking turns. Messages: what a subscriber to # "
                "receives. Latency: `set DT0 n` on fp0sim's control\nchannel to PREFIX/DT0 "
                "with n at that subscriber.\n%s\n\n",
                o.quick ? "short" : "full", o.mqttSeconds, kMqttChangeEveryMs,
                qPrintable(machine()));
    if (!rows.empty()) {
        Table t({QStringLiteral("lines"), QStringLiteral("bridge CPU median (% of a core)"),
                 QStringLiteral("max"), QStringLiteral("bridge RSS median (MB)"),
                 QStringLiteral("max"), QStringLiteral("broker CPU (%)"),
                 QStringLiteral("broker RSS (MB)"), QStringLiteral("messages/s"),
                 QStringLiteral("changes heard"), QStringLiteral("latency median (ms)"),
                 QStringLiteral("p99 (ms)"), QStringLiteral("max (ms)")});
        for (const MqttRow& r : rows) {
            // Changes heard stand beside changes made because the latencies cover only what
            // arrived: with 240/250, ten values have no latency in the figures to the right.
            t.add({QString::number(r.lines), num(r.cpuPercent.median, 2), num(r.cpuPercent.max, 2),
                   num(r.rssMb.median, 1), num(r.rssMb.max, 1), num(r.brokerCpuPercent, 2),
                   num(r.brokerRssMb, 1), num(r.messagesPerSecond, 0),
                   QStringLiteral("%1/%2").arg(r.heard).arg(r.changes), num(r.latencyMs.median, 2),
                   num(r.latencyMs.p99, 2), num(r.latencyMs.max, 2)});
        }
        t.print();
    }
    if (!whyNot.isEmpty()) {
        // The empty line is needed only to set the reason off from a table above it.
        std::printf("%scannot measure: %s\n", rows.empty() ? "" : "\n", qPrintable(whyNot));
    }
}

// Prints each round and a closing row of medians. The preamble gives the rounds and seconds asked
// for, while the last line counts the rounds that were delivered.
void reportBeside(const Options& o, const std::vector<BesideRound>& rounds) {
    std::printf(
        "\nfp0panel (ours: %s) and another build (theirs: %s) polling at the same time, each "
        "on a\nsimulator of its own at the default line (9600, gap 10, paced), %d rounds of "
        "%d s, the\nfirst started taking turns; the CPU from the kernel's ns account.\n%s\n\n",
        qPrintable(o.panel), qPrintable(o.beside), o.besideRounds, o.pollSeconds,
        qPrintable(machine()));
    Table t({QStringLiteral("round"), QStringLiteral("ours, % of a core"),
             QStringLiteral("theirs, % of a core"), QStringLiteral("ours − theirs (points)"),
             QStringLiteral("ours, wake-ups/exchange"), QStringLiteral("theirs, wake-ups/exchange"),
             QStringLiteral("ours, exchanges/s"), QStringLiteral("theirs, exchanges/s")});
    // Counts a tie in our favour, and on the unrounded difference: a round 0.004 points higher
    // prints as 0.00 but is not counted.
    int noHigher = 0;
    for (std::size_t i = 0; i < rounds.size(); ++i) {
        const BesideRound& r = rounds[i];
        const double d = r.ours.cpuPercent - r.theirs.cpuPercent;
        noHigher += d <= 0 ? 1 : 0;
        t.add({QString::number(i + 1), num(r.ours.cpuPercent, 2), num(r.theirs.cpuPercent, 2),
               num(d, 2), num(r.ours.wakeupsPerExchange, 1), num(r.theirs.wakeupsPerExchange, 1),
               num(r.ours.exchangesPerSecond, 1), num(r.theirs.exchangesPerSecond, 1)});
    }
    // The median of one figure over the rounds, with the decimals of its column.
    const auto median = [&rounds](auto figure, int decimals) {
        // `figure` picks one number out of a round, so the same code serves each column.
        std::vector<double> values;
        for (const BesideRound& r : rounds) {
            values.push_back(figure(r));
        }
        return num(summarize(values).median, decimals);
    };
    // The difference column takes the median of the differences round by round, not the difference
    // of the two medians. Ours 1, 2, 6 against theirs 2, 1, 3 has medians 2 and 2, but differences
    // of -1, 1 and 3 and so a median of 1. Pairing within a round cancels out what disturbed both
    // builds at once.
    t.add({QStringLiteral("median"), median([](auto& r) { return r.ours.cpuPercent; }, 2),
           median([](auto& r) { return r.theirs.cpuPercent; }, 2),
           median([](auto& r) { return r.ours.cpuPercent - r.theirs.cpuPercent; }, 2),
           median([](auto& r) { return r.ours.wakeupsPerExchange; }, 1),
           median([](auto& r) { return r.theirs.wakeupsPerExchange; }, 1),
           median([](auto& r) { return r.ours.exchangesPerSecond; }, 1),
           median([](auto& r) { return r.theirs.exchangesPerSecond; }, 1)});
    t.print();
    std::printf("\nOurs no higher than theirs in %d of %zu rounds.\n", noHigher, rounds.size());
}

// Uses standard error, so a report redirected to a file holds only the report.
void note(const QString& text) {
    std::fprintf(stderr, "fp0bench: %s\n", qPrintable(text));
}

} // namespace bench
