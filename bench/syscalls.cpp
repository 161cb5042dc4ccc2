/*
 * Counts one process's system calls over a window by driving a perf child through two fifos, one
 * for commands and one for its answers. countSyscalls() builds a counter, which launches perf with
 * counting off, then calls start(), sleeps, and calls stop(), which ends perf and takes the total
 * from its output. The first failure is kept as the reason and makes later commands return at
 * once, so the steps need no checks between them.
 */
#include "bench/syscalls.h"

#include "bench/monotonic.h"

#include <QFile>
#include <QStandardPaths>
#include <QThread>

#include <csignal>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {
namespace {
constexpr int kAckTimeoutMs = 5000;
constexpr int kAckSliceMs = 50; // between looks whether perf has ended instead
} // namespace

// For example, 6000 calls in 10 s at 20 exchanges a second give 6000 / 200 = 30. A zero rate or an
// empty window gives no value rather than a division by zero.
std::optional<double> SyscallFigure::perExchange(double exchangesPerSecond) const {
    const double exchanges = exchangesPerSecond * seconds;
    if (!count || exchanges <= 0) {
        return std::nullopt;
    }
    return double(*count) / exchanges;
}

SyscallFigure countSyscalls(bool counted, qint64 pid, int seconds) {
    if (!counted) {
        return {std::nullopt, 0, QStringLiteral("not counted (--no-syscalls)")};
    }
    SyscallCounter counter(pid);
    counter.start();
    const qint64 t0 = monotonicUs();
    QThread::msleep(static_cast<unsigned long>(seconds) * 1000);
    // The sleep may overrun, so the window's length comes from the clock and not from `seconds`.
    const qint64 t1 = monotonicUs();
    counter.stop();
    return {counter.count(), double(t1 - t0) / 1e6, counter.whyNot()};
}

SyscallCounter::SyscallCounter(qint64 pid) {
    const QString perf = QStandardPaths::findExecutable(QStringLiteral("perf"));
    if (perf.isEmpty()) {
        giveUp(QStringLiteral("no perf on the PATH"));
        return;
    }
    const QByteArray control = QFile::encodeName(dir_.filePath(QStringLiteral("control")));
    const QByteArray ack = QFile::encodeName(dir_.filePath(QStringLiteral("ack")));
    if (!dir_.isValid() || ::mkfifo(control.constData(), 0600) != 0 ||
        ::mkfifo(ack.constData(), 0600) != 0) {
        giveUp(QStringLiteral("no fifo for perf's control"));
        return;
    }
    // Read and write ends at once: an open of one end alone would wait for perf.
    control_ = ::open(control.constData(), O_RDWR | O_CLOEXEC);
    // Non-blocking, so that command() waits only in its bounded poll() and can't hang in the read.
    ack_ = ::open(ack.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // perf stat prints its counts on stderr; merged, readAll() returns them as well as error
    // messages.
    perf_.setProcessChannelMode(QProcess::MergedChannels);
    perf_.start(perf, {QStringLiteral("stat"), QStringLiteral("-x,"), QStringLiteral("-D"),
                       QStringLiteral("-1"), QStringLiteral("--control"),
                       QStringLiteral("fifo:%1,%2")
                           .arg(QString::fromLocal8Bit(control), QString::fromLocal8Bit(ack)),
                       QStringLiteral("-e"), QStringLiteral("raw_syscalls:sys_enter"),
                       QStringLiteral("-p"), QString::number(pid)});
    if (control_ < 0 || ack_ < 0 || !perf_.waitForStarted(5000)) {
        giveUp(QStringLiteral("perf did not start: ") + perf_.errorString());
    }
}

SyscallCounter::~SyscallCounter() {
    if (perf_.state() != QProcess::NotRunning) {
        perf_.kill();
        perf_.waitForFinished(3000);
    }
    for (const int fd : {control_, ack_}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

// Later failures mostly follow from the first, so only that reason is kept. Dropping the count
// keeps a figure and a reason from standing together.
void SyscallCounter::giveUp(const QString& why) {
    if (whyNot_.isEmpty()) {
        whyNot_ = why;
    }
    count_.reset();
}

bool SyscallCounter::command(const char* what) {
    if (!whyNot_.isEmpty()) {
        return false;
    }
    const QByteArray line = QByteArray(what) + '\n';
    if (::write(control_, line.constData(), static_cast<size_t>(line.size())) != line.size()) {
        giveUp(QStringLiteral("perf's control fifo refused a command"));
        return false;
    }
    // perf answers each command once it has carried it out; one that cannot attach or read the
    // tracepoint has ended by then.
    pollfd p{ack_, POLLIN, 0};
    char answer[16] = {};
    int waited = 0;
    // Ends on an answer, after 5000 / 50 = 100 empty slices, or when perf is seen to exit.
    while (::poll(&p, 1, kAckSliceMs) == 0 && (waited += kAckSliceMs) < kAckTimeoutMs &&
           !perf_.waitForFinished(0)) {
    }
    if ((p.revents & POLLIN) == 0 || ::read(ack_, answer, sizeof answer) <= 0) {
        perf_.waitForFinished(100);
        const QString said = QString::fromLocal8Bit(perf_.readAll()).trimmed();
        giveUp(QStringLiteral("perf did not count: ") +
               (said.isEmpty() ? QStringLiteral("no answer") : said.section(u'\n', 0, 0)));
        return false;
    }
    return true;
}

void SyscallCounter::start() {
    // Stays false if perf did not acknowledge; stop() then returns at once and the reason stands.
    counting_ = command("enable");
}

void SyscallCounter::stop() {
    if (!counting_ || !command("disable")) {
        return;
    }
    // SIGINT makes perf stat print its totals and exit. Counting is already off by then, so calls
    // made while perf ends are left out.
    counting_ = false;
    ::kill(static_cast<pid_t>(perf_.processId()), SIGINT);
    if (!perf_.waitForFinished(5000)) {
        giveUp(QStringLiteral("perf did not end"));
        return;
    }
    // One CSV line per event: count,unit,event,...
    for (const QByteArray& line : perf_.readAll().split('\n')) {
        const QList<QByteArray> fields = line.split(',');
        // The merged output may hold other lines, so the event name in the third field picks the
        // row.
        if (fields.size() > 2 && fields[2].trimmed() == "raw_syscalls:sys_enter") {
            bool ok = false;
            const qint64 n = fields[0].toLongLong(&ok);
            // perf puts text such as "<not counted>" in place of a number when it has none; that
            // becomes a reason, not a zero.
            if (ok) {
                count_ = n;
                return;
            }
            giveUp(QStringLiteral("perf counted nothing: ") + QString::fromLocal8Bit(line));
            return;
        }
    }
    giveUp(QStringLiteral("perf printed no count"));
}

} // namespace bench
