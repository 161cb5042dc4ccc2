/*
 * Runs one simulator process and talks to it over a control socket, line by line. The constructor
 * starts the program, waits for its first line of output and then connects; a failure at any step
 * leaves a text in error_. The trace and count methods all go through command(), which blocks
 * until the reply is complete, the connection is lost or 10 s have passed. Without a connection it
 * returns an empty string at once.
 */
#include "bench/simhost.h"

#include "sim/trace.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>

namespace bench {
namespace {

constexpr int kTimeoutMs = 10000;

} // namespace

SimHost::SimHost(const QString& program, const QStringList& extraArgs)
    : dir_(QDir::tempPath() + QStringLiteral("/fp0bench-XXXXXX")) {
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary directory: ") + dir_.errorString();
        return;
    }
    const QString control = dir_.filePath(QStringLiteral("ctl"));
    // Only stderr is passed through; stdout must stay readable here because the line that reports
    // readiness arrives on it.
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program, QStringList{QStringLiteral("--link"), linkPath(),
                                        QStringLiteral("--control"), control} +
                                extraArgs);
    if (!process_.waitForStarted(kTimeoutMs)) {
        error_ = program + QStringLiteral(": ") + process_.errorString();
        return;
    }
    process_.closeWriteChannel();
    // The pty path comes once the link and the socket are in place.
    QDeadlineTimer deadline(kTimeoutMs);
    // The loop also ends when the process exits, so a program that fails at once does not cost the
    // full 10 s. That is why the line is checked for again afterwards.
    while (!process_.canReadLine() && !deadline.hasExpired() &&
           process_.state() == QProcess::Running) {
        process_.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
    if (!process_.canReadLine() || !QFileInfo(linkPath()).isSymLink()) {
        error_ = program + QStringLiteral(" did not come up");
        return;
    }
    socket_.connectToServer(control);
    if (!socket_.waitForConnected(kTimeoutMs)) {
        error_ = QStringLiteral("control socket: ") + socket_.errorString();
    }
}

// Stops the process while its directory still exists: dir_ is declared first and so is destroyed
// last.
SimHost::~SimHost() {
    socket_.abort();
    if (process_.state() != QProcess::NotRunning) {
        process_.terminate();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
}

// A reply is either a single line, returned as it is, or a block that opens with "ok+" and closes
// with a lone ".". The lines "ok+", "a" and "." come back as "ok+" and "a" joined by a line break.
// Bytes of an unfinished line wait in pending_ for the next read.
QString SimHost::command(const QString& line) {
    if (socket_.state() != QLocalSocket::ConnectedState) {
        return {};
    }
    socket_.write(line.toUtf8() + '\n');
    socket_.flush();
    QDeadlineTimer deadline(kTimeoutMs);
    QByteArray collected;
    bool multiLine = false;
    for (;;) {
        pending_ += socket_.readAll();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QByteArray text = pending_.left(end);
            pending_.remove(0, end + 1);
            if (collected.isEmpty() && !multiLine) {
                if (!text.startsWith("ok+")) {
                    return QString::fromUtf8(text);
                }
                multiLine = true;
                collected = text;
                continue;
            }
            if (text == ".") {
                return QString::fromUtf8(collected);
            }
            collected += '\n';
            collected += text;
        }
        // Tested only after the buffered lines are used up, so a complete reply is still returned
        // if the connection closed right behind it.
        if (deadline.hasExpired() || socket_.state() != QLocalSocket::ConnectedState) {
            return {};
        }
        socket_.waitForReadyRead(static_cast<int>(qMax<qint64>(1, deadline.remainingTime())));
    }
}

QList<WireFrame> SimHost::trace() {
    return parseTrace(command(QStringLiteral("trace")));
}

void SimHost::clearTrace() {
    command(QStringLiteral("trace clear"));
}

qint64 SimHost::rxCount() {
    const QString reply = command(QStringLiteral("count"));
    if (!reply.startsWith(QLatin1String("ok "))) {
        return -1;
    }
    bool ok = false;
    // Skips the three characters of "ok ", so "ok 42" gives 42; anything that is not a number
    // gives -1.
    const qint64 n = reply.mid(3).toLongLong(&ok);
    return ok ? n : -1;
}

// Each line holds the first time, the last time, the direction and the text, separated by single
// spaces, as in "100 250 rx abc". Only the first three spaces separate, so the text may contain
// more. Lines with fewer are skipped, and an empty reply gives an empty list.
QList<WireFrame> SimHost::parseTrace(const QString& reply) {
    QList<WireFrame> frames;
    const QByteArray all = reply.toUtf8();
    const QList<QByteArray> lines = all.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) { // the first line is the "ok+" header
        const QByteArray& line = lines[i];
        const qsizetype a = line.indexOf(' ');
        const qsizetype b = a < 0 ? -1 : line.indexOf(' ', a + 1);
        const qsizetype c = b < 0 ? -1 : line.indexOf(' ', b + 1);
        if (c < 0) {
            continue;
        }
        WireFrame f;
        f.firstUs = line.left(a).toLongLong();
        f.lastUs = line.mid(a + 1, b - a - 1).toLongLong();
        f.rx = line.mid(b + 1, c - b - 1) == "rx";
        // Unescaped only after the splitting, so a space or line break in the frame cannot be
        // taken for a separator.
        f.text = QByteArray::fromStdString(
            fp0sim::unescapeBytes(QByteArrayView(line).sliced(c + 1).toByteArray().toStdString()));
        frames << f;
    }
    return frames;
}

} // namespace bench
