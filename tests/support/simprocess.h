#pragma once

// Runs fp0sim for a test or a measurement: in a fresh temporary directory, with its link at
// <dir>/com1 (or on a TCP port) and its control socket at <dir>/ctl, stdin closed. The
// destructor stops it.

#include "sim/faults.h"

#include <QByteArray>
#include <QList>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>

namespace sim {

// One line of the trace as a client reads it: sim::TraceEntry in Qt's types.
struct TraceRecord {
    qint64 firstUs = 0; // CLOCK_MONOTONIC microseconds; rx: the first byte came, tx: went out
    qint64 lastUs = 0;
    bool rx = false;
    QByteArray text; // the frame's bytes, unescaped
};

// One fault to arm, in the words of the control channel (sim/faults.h has the grammar).
struct FaultOrder {
    FaultOrder(Fault f, int p = 0, int n = 1, QString aimedAt = {}, int after = 0)
        : fault(f), parameter(p), count(n), command(std::move(aimedAt)), afterMs(after) {}

    Fault fault = Fault::None;
    int parameter = 0; // CODE or MS, for the faults that take one
    int count = 1;     // frames it hits
    QString command;   // only frames whose text after '#' starts with it: "RT", "WCS", "RCCX"
    int afterMs = 0;   // every reply it shapes starts this much later

    // "fault NAME [PARAM] N [COMMAND] [after MS]"
    QString line() const;
};

class SimProcess {
public:
    struct Launch {
        QStringList extraArgs;
        QString program; // $FP0SIM if empty
        // Runs in the child just before fp0sim starts: a umask or a resource limit to try it
        // under.
        std::function<void()> inChild;
        // Keep its stderr for standardError() instead of passing it on to ours.
        bool keepStderr = false;
        // Serve TCP on this [HOST:]PORT ("0": a free port on 127.0.0.1) instead of a pty
        // behind the link.
        QString tcp;

        // fp0sim serving TCP on `where` (as `tcp`), with `args`.
        static Launch onTcp(const QString& where, const QStringList& args = {}) {
            Launch launch;
            launch.tcp = where;
            launch.extraArgs = args;
            return launch;
        }
    };

    // Starts fp0sim at once; check isRunning() (and errorString()) before use.
    explicit SimProcess(const Launch& launch);
    explicit SimProcess(const QStringList& extraArgs = {}, const QString& program = {})
        : SimProcess(Launch{extraArgs, program, {}, false, {}}) {}
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool isRunning() const;
    QString errorString() const { return error_; }
    qint64 processId() const { return process_.processId(); }

    QString dirPath() const { return dir_.path(); }
    QString linkPath() const { return dir_.filePath(QStringLiteral("com1")); }
    QString controlPath() const { return dir_.filePath(QStringLiteral("ctl")); }
    QString slavePath() const { return slave_; } // as printed on the first line of stdout
    // With Launch::tcp: where it listens, from its first line tcp://HOST:PORT (no brackets
    // around an IPv6 host here).
    bool isTcp() const { return slave_.startsWith(QLatin1String("tcp://")); }
    QString tcpHost() const;
    quint16 tcpPort() const;
    // What it has written to stderr so far, with Launch::keepStderr.
    QByteArray standardError();

    // Sends one control line and returns the reply: one line, or for an "ok+" reply every line
    // up to the closing "." (which is left off), joined by '\n'. Empty on timeout.
    QString command(const QString& line, int timeoutMs = 10000);
    QList<TraceRecord> trace();
    // Arms the fault; true when fp0sim took it.
    bool armFault(const FaultOrder& fault);
    // What `fault` reports: "none", or "NAME [PARAM] REMAINING [COMMAND] [after MS]".
    QString armedFault();
    void clearTrace();
    // Frames received since the last trace clear; -1 on failure.
    qint64 rxCount();
    // Waits until the simulator has received at least `frames` frames since the last trace
    // clear; polls its count every few milliseconds.
    bool waitForRx(int frames, int timeoutMs = 5000);

    // SIGTERM, then SIGKILL if it does not go within three seconds. Returns the exit code, or
    // -1 if it had to be killed or was not running.
    int stop();

    static QList<TraceRecord> parseTrace(const QString& reply);
    static QByteArray unescape(const QByteArray& text);

private:
    QTemporaryDir dir_;
    QProcess process_;
    QLocalSocket socket_;
    QString slave_;
    QString error_;
    QByteArray pending_;
};

} // namespace sim
