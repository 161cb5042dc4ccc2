#pragma once
// One fp0sim for one measurement, with its pty link and control socket in a temporary directory
// of its own. Every figure of the benchmark is read from its frame trace.

#include <QByteArray>
#include <QList>
#include <QLocalSocket>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace bench {

struct WireFrame {
    qint64 firstUs = 0; // CLOCK_MONOTONIC; rx: the first byte arrived, tx: the first was written
    qint64 lastUs = 0;  // rx: the CR arrived, tx: the last byte was written
    bool rx = false;    // a frame of the client, as the simulator received it
    QByteArray text;
};

class SimHost {
public:
    // Starts at once; ok() tells whether the simulator is up with its link and socket.
    SimHost(const QString& program, const QStringList& extraArgs);
    ~SimHost();
    SimHost(const SimHost&) = delete;
    SimHost& operator=(const SimHost&) = delete;

    bool ok() const { return error_.isEmpty(); }
    QString error() const { return error_; }
    QString linkPath() const { return dir_.filePath(QStringLiteral("com1")); }

    // One control line; the reply without its closing "." line. Empty on failure.
    QString command(const QString& line);
    QList<WireFrame> trace();
    void clearTrace();
    // Frames received since the last clear; -1 on failure.
    qint64 rxCount();

    static QList<WireFrame> parseTrace(const QString& reply);

private:
    QTemporaryDir dir_;
    QProcess process_;
    QLocalSocket socket_;
    QByteArray pending_;
    QString error_;
};

} // namespace bench
