/*
 * Turns the command line into the Options that a run works from. The options are declared first,
 * then process() parses the arguments, and only then are the values copied over the defaults that
 * Options carries. The order of the copying matters: the --short preset goes in before --seconds,
 * so an explicit number wins over the preset. Last of all the program paths are checked, so that a
 * wrong path shows up here and not in the middle of a measurement.
 */
#include "bench/options.h"

#include "bench/cannotmeasure.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

namespace bench {

// Needs the application object to exist already, since process() takes the arguments from it.
Options parseOptions(const QCoreApplication& app) {
    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Runs fp0panel against fp0sim on real ptys beside an ideal client and "
                       "prints the figures."));
    p.addHelpOption();
    const QCommandLineOption quick(QStringLiteral("short"),
                                   QStringLiteral("The smoke run: about half a minute."));
    // The paths built in through the FP0BENCH_ macros are the options' default values, so value()
    // returns them when the option is not given.
    const QCommandLineOption panel(QStringLiteral("panel"), QStringLiteral("fp0panel to run."),
                                   QStringLiteral("path"), QStringLiteral(FP0BENCH_PANEL));
    const QCommandLineOption sim(QStringLiteral("sim"), QStringLiteral("fp0sim to run."),
                                 QStringLiteral("path"), QStringLiteral(FP0BENCH_SIM));
    const QCommandLineOption ctl(QStringLiteral("ctl"), QStringLiteral("fp0ctl to run."),
                                 QStringLiteral("path"), QStringLiteral(FP0BENCH_CTL));
    // Has no default value here: isSet() decides below whether pollSeconds is touched at all.
    const QCommandLineOption seconds(QStringLiteral("seconds"),
                                     QStringLiteral("Seconds of side-by-side polling."),
                                     QStringLiteral("n"));
    const QCommandLineOption panelArg(
        QStringLiteral("panel-arg"),
        QStringLiteral("An argument for fp0panel (repeat for more), e.g. --panel-arg=--log "
                       "--panel-arg=/tmp/traffic.log."),
        QStringLiteral("arg"));
    const QCommandLineOption onlyLines(
        QStringLiteral("lines-only"),
        QStringLiteral("Only the rates, gaps and TCP rows, and the TCP take-up."));
    const QCommandLineOption cpuOnly(
        QStringLiteral("cpu-only"),
        QStringLiteral("Only the CPU, system calls and wake-ups an exchange: the default line "
                       "and 115200 baud with gap 0 (for builds compared side by side)."));
    const QCommandLineOption onlyMqtt(
        QStringLiteral("mqtt-only"),
        QStringLiteral("Only the MQTT bridges on one mosquitto (1, 10 and 50 lines)."));
    const QCommandLineOption beside(
        QStringLiteral("beside"),
        QStringLiteral("Only the CPU share at the default line, fp0panel and this other build "
                       "polling at the same time, each on a simulator of its own, for --seconds "
                       "(60) in --rounds rounds."),
        QStringLiteral("path"));
    const QCommandLineOption rounds(QStringLiteral("rounds"),
                                    QStringLiteral("Rounds of --beside (5)."), QStringLiteral("n"));
    const QCommandLineOption noSyscalls(
        QStringLiteral("no-syscalls"),
        QStringLiteral("Count no system calls (no perf attached to fp0panel)."));
    p.addOptions({quick, panel, panelArg, sim, ctl, seconds, onlyLines, onlyMqtt, cpuOnly, beside,
                  rounds, noSyscalls});
    // Ends the process itself on --help or an unknown option, so the code below sees only a line
    // that parsed.
    p.process(app);
    Options o;
    o.panel = p.value(panel);
    o.panelArgs = p.values(panelArg);
    o.sim = p.value(sim);
    o.ctl = p.value(ctl);
    // Replaces the full run's counts with smaller ones. besideRounds is not among them and stays
    // at 5 unless --rounds is given.
    if (p.isSet(quick)) {
        o.quick = true;
        o.pollSeconds = 18; // still over 50 cycles
        o.launches = 3;
        o.clicks = 30;
        o.unpacedSeconds = 2;
        o.lineSeconds = 3;
        o.takeUps = 1;
        o.mqttSeconds = 5;
    }
    o.onlyLines = p.isSet(onlyLines);
    o.cpuOnly = p.isSet(cpuOnly);
    o.onlyMqtt = p.isSet(onlyMqtt);
    o.countSyscalls = !p.isSet(noSyscalls);
    // Empty when --beside is not given; the path check below skips an empty path.
    o.beside = p.value(beside);
    if (p.isSet(rounds)) {
        // toInt() gives 0 for text that is no number, so "abc", 0 and -3 all become one round.
        o.besideRounds = qMax(1, p.value(rounds).toInt());
    }
    // Changes pollSeconds alone: --short --seconds 30 polls for 30 s but keeps 3 launches and 30
    // clicks.
    if (p.isSet(seconds)) {
        o.pollSeconds = qMax(1, p.value(seconds).toInt());
    }
    // Looks at each path whichever mode was chosen. QFileInfo takes a bare name relative to the
    // working directory and does not search PATH.
    for (const QString& path : {o.panel, o.sim, o.ctl, o.beside}) {
        if (!path.isEmpty() && !QFileInfo(path).isExecutable()) {
            fail(path + QStringLiteral(" is not an executable"));
        }
    }
    return o;
}

} // namespace bench
