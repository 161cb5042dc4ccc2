/*
 * Starts the simulator as a child process and talks to it over a local control socket. The
 * constructor does the whole start-up in order: launch, wait for the first output line, check that
 * the link and socket exist, connect. A failed step leaves a message in the error text, which also
 * makes the running check false. After that each query or order is one text line sent through a
 * single command method, and the trace, count and fault methods only phrase the line and parse its
 * reply.
 */
#include "support/simprocess.h"

#include "sim/trace.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace sim {

namespace {
// Only for a simulator that does not come up or answer: a loaded machine may be slow.
constexpr int kStartMs = 10000;
} // namespace

SimProcess::SimProcess(const Launch& launch) {
    const QString program =
        launch.program.isEmpty() ? qEnvironmentVariable("FP0SIM") : launch.program;
    if (program.isEmpty()) {
        error_ = QStringLiteral("FP0SIM is not set");
        return;
    }
    if (!dir_.isValid()) {
        error_ = QStringLiteral("no temporary directory: ") + dir_.errorString();
        return;
    }
    process_.setProcessChannelMode(launch.keepStderr ? QProcess::SeparateChannels
                                                     : QProcess::ForwardedErrorChannel);
    // Has to be set before start(), since the modifier runs in the child between fork and exec.
    if (launch.inChild) {
        process_.setChildProcessModifier(launch.inChild);
    }
    const QStringList line = launch.tcp.isEmpty()
                                 ? QStringList{QStringLiteral("--link"), linkPath()}
                                 : QStringList{QStringLiteral("--tcp"), launch.tcp};
    process_.start(program, line + QStringList{QStringLiteral("--control"), controlPath()} +
                                launch.extraArgs);
    if (!process_.waitForStarted(kStartMs)) {
        error_ = program + QStringLiteral(": ") + process_.errorString();
        return;
    }
    process_.closeWriteChannel();

    // The path comes once the pty, the link and the socket are all in place.
    QDeadlineTimer deadline(kStartMs);
    // Also ends when the process exits, so a simulator that dies at once does not cost the full
    // ten seconds.
    while (!process_.canReadLine() && !deadline.hasExpired() &&
           process_.state() == QProcess::Running) {
        process_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
    if (!process_.canReadLine()) {
        error_ = QStringLiteral("fp0sim printed no path");
        stop();
        return;
    }
    slave_ = QString::fromLocal8Bit(process_.readLine()).trimmed();
    // isTcp() looks at slave_, so the first line must be stored before this check. In TCP mode
    // there is no link to look for, only the control socket.
    if ((!isTcp() && !QFileInfo(linkPath()).isSymLink()) || !QFileInfo::exists(controlPath())) {
        error_ = QStringLiteral("fp0sim made no link or no control socket");
        stop();
        return;
    }
    socket_.connectToServer(controlPath());
    if (!socket_.waitForConnected(kStartMs)) {
        error_ = QStringLiteral("control socket: ") + socket_.errorString();
        stop();
    }
}

SimProcess::~SimProcess() {
    stop();
}

QByteArray SimProcess::standardError() {
    // Without an event loop the pipe is only read while waiting on it.
    process_.setReadChannel(QProcess::StandardError);
    // Each pass waits for more output; the loop ends once 20 ms go by without any.
    while (process_.waitForReadyRead(20)) {
    }
    process_.setReadChannel(QProcess::StandardOutput);
    return process_.readAllStandardError();
}

bool SimProcess::isRunning() const {
    return error_.isEmpty() && process_.state() == QProcess::Running;
}

// Replies are framed by lines. A first line without "ok+" is the whole reply; otherwise lines
// gather until a lone "." closes them. So "ok+ 1", "10 20 rx x", "." comes back as the first two
// lines joined by '\n', header included.
QString SimProcess::command(const QString& line, int timeoutMs) {
    if (socket_.state() != QLocalSocket::ConnectedState) {
        return {};
    }
    socket_.write(line.toUtf8() + '\n');
    socket_.flush();
    QDeadlineTimer deadline(timeoutMs);
    QStringList lines;
    for (;;) {
        // A chunk may end in the middle of a line; the rest waits in pending_ until its '\n'
        // arrives.
        pending_ += socket_.readAll();
        qsizetype end;
        while ((end = pending_.indexOf('\n')) >= 0) {
            const QString text = QString::fromUtf8(pending_.left(end));
            pending_.remove(0, end + 1);
            if (lines.isEmpty() && !text.startsWith(QLatin1String("ok+"))) {
                return text;
            }
            if (!lines.isEmpty() && text == QLatin1String(".")) {
                return lines.join(QLatin1Char('\n'));
            }
            lines << text;
        }
        if (deadline.hasExpired()) {
            return {};
        }
        // At least 1 ms, as the deadline may run out between the check above and this call.
        socket_.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
    }
}

QList<TraceRecord> SimProcess::trace() {
    return parseTrace(command(QStringLiteral("trace")));
}

QString FaultOrder::line() const {
    const ArmedFault armed{fault, parameter, count, command.toStdString(), afterMs};
    return QStringLiteral("fault ") + QString::fromStdString(describeFault(armed));
}

bool SimProcess::armFault(const FaultOrder& fault) {
    return command(fault.line()) == QLatin1String("ok");
}

// "ok none" gives "none"; a reply without "ok ", such as the empty one after a timeout, gives an
// empty string.
QString SimProcess::armedFault() {
    const QString reply = command(QStringLiteral("fault"));
    return reply.startsWith(QLatin1String("ok ")) ? reply.mid(3) : QString();
}

QString SimProcess::tcpHost() const {
    QString host = slave_.mid(6).section(QLatin1Char(':'), 0, -2);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        host = host.mid(1, host.size() - 2);
    }
    return host;
}

quint16 SimProcess::tcpPort() const {
    return quint16(slave_.section(QLatin1Char(':'), -1).toUInt());
}

void SimProcess::clearTrace() {
    command(QStringLiteral("trace clear"));
}

qint64 SimProcess::rxCount() {
    const QString reply = command(QStringLiteral("count"));
    if (!reply.startsWith(QLatin1String("ok "))) {
        return -1;
    }
    bool ok = false;
    const qint64 n = reply.mid(3).toLongLong(&ok);
    return ok ? n : -1;
}

bool SimProcess::waitForRx(int frames, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    do {
        // A failed count is -1 and so counts as not there yet for any frames from 0 up. The do
        // loop asks at least once, even with a timeout of 0.
        if (rxCount() >= frames) {
            return true;
        }
        QThread::msleep(5);
    } while (!deadline.hasExpired());
    return false;
}

// May be called again: once the process is gone it returns -1, so the destructor can follow an
// explicit stop.
int SimProcess::stop() {
    socket_.abort();
    if (process_.state() == QProcess::NotRunning) {
        return -1;
    }
    process_.terminate();
    if (process_.waitForFinished(3000)) {
        return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
    }
    process_.kill();
    process_.waitForFinished(3000);
    return -1;
}

QList<TraceRecord> SimProcess::parseTrace(const QString& reply) {
    QList<TraceRecord> entries;
    const QStringList lines = reply.split(QLatin1Char('\n'));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].toUtf8();
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() < 4) {
            continue;
        }
        TraceRecord e;
        e.firstUs = parts[0].toLongLong();
        e.lastUs = parts[1].toLongLong();
        e.rx = parts[2] == "rx";
        // The text may itself hold blanks: it is everything after the third field.
        const qsizetype start = parts[0].size() + parts[1].size() + parts[2].size() + 3;
        // For "10 20 rx a b" the three fields take 2 + 2 + 2 characters and their blanks 3, so the
        // text starts at 9 and keeps its own blank: "a b".
        e.text = unescape(line.mid(start));
        entries << e;
    }
    return entries;
}

QByteArray SimProcess::unescape(const QByteArray& text) {
    return QByteArray::fromStdString(unescapeBytes(text.toStdString()));
}

} // namespace sim
