#pragma once
// What a run measures and with which programs, from the command line.

#include <QString>
#include <QStringList>

class QCoreApplication;

namespace bench {

struct Options {
    QString panel;
    QStringList panelArgs; // given to every fp0panel started
    QString sim;
    QString ctl; // fp0ctl, for the bridges
    bool quick = false;
    int pollSeconds = 60;
    int launches = 7;
    int clicks = 100;
    int unpacedSeconds = 3;
    int lineSeconds = 10; // each rate, gap and transport
    int takeUps = 5;      // TCP listener gone and back
    bool onlyLines = false;
    // Only the CPU, system calls and wake-ups of an exchange: the default line and 115200 with
    // gap 0 over a pty, for builds measured side by side.
    bool cpuOnly = false;
    // Only the default line's CPU share, fp0panel and this other build polling at once.
    QString beside;
    int besideRounds = 5;
    bool countSyscalls = true; // perf attached to count them (--no-syscalls: not)
    int mqttSeconds = 60;      // each count of bridges on one broker
    bool onlyMqtt = false;
};

// --help prints the options and exits. Fails when a program to run is not an executable.
Options parseOptions(const QCoreApplication& app);

} // namespace bench
