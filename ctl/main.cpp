// fp0ctl: the PLC from the shell, on the window's core.

#include "app/quitonsignals.h"
#include "ctl/cli.h"
#include "ctl/finder.h"
#include "ctl/runner.h"

#include <QCoreApplication>
#include <cstdio>

// The line is read before any Qt application exists, so a usage error, --help and --version end
// without catching signals or opening a port.
int main(int argc, char* argv[]) {
    QStringList words;
    for (int i = 1; i < argc; ++i) {
        words << QString::fromLocal8Bit(argv[i]);
    }
    QString error;
    const std::optional<ctl::Invocation> in = ctl::readCommandLine(words, error);
    if (!in) {
        std::fprintf(stderr, "fp0ctl: %s (try 'fp0ctl --help')\n", qUtf8Printable(error));
        return ctl::kUsage;
    }
    if (in->help) {
        std::fputs(qUtf8Printable(ctl::usageText()), stdout);
        return ctl::kDone;
    }
    if (in->version) {
        std::printf("fp0ctl %s\n", FP0CTL_VERSION);
        return ctl::kDone;
    }
    // Signals are caught before the application and quitOnSignals are made, and a failure here
    // ends the program before a command starts.
    if (!app::QuitOnSignals::catchSignals()) {
        std::perror("fp0ctl: cannot catch SIGTERM, SIGINT and SIGHUP");
        return 1;
    }
    // Finder and Runner come after this: an event loop such as the one Finder runs needs the
    // application object.
    QCoreApplication application(argc, argv);
    const app::QuitOnSignals quitOnSignals;
    if (in->command == ctl::Command::Find) {
        return ctl::Finder(*in).run();
    }
    ctl::Runner runner(*in);
    return runner.run();
}
