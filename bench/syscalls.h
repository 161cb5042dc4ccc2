#pragma once
// The system calls a running process makes over a window, counted by the kernel through perf's
// syscall tracepoint (perf stat attached to the process, its counting switched on and off through
// a control fifo, so that the window is exactly the one measured). The process runs as before:
// nothing stops it at each call, as a tracer would. Where perf is missing or may not read
// tracepoints here, the count is unknown and says why: no figure is made up.

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <optional>

namespace bench {

class SyscallCounter {
public:
    // Attaches perf to `pid`, counting off. Unable to, it only keeps the reason.
    explicit SyscallCounter(qint64 pid);
    ~SyscallCounter();
    SyscallCounter(const SyscallCounter&) = delete;
    SyscallCounter& operator=(const SyscallCounter&) = delete;

    void start(); // counting on, once perf says so
    void stop();  // counting off; perf ends and the count is known, or why not

    std::optional<qint64> count() const { return count_; }
    QString whyNot() const { return whyNot_; }

private:
    bool command(const char* what);
    void giveUp(const QString& why);

    QTemporaryDir dir_;
    QProcess perf_;
    int control_ = -1;
    int ack_ = -1;
    bool counting_ = false;
    std::optional<qint64> count_;
    QString whyNot_;
};

// System calls over a measured window, or why they are not known.
struct SyscallFigure {
    std::optional<qint64> count;
    QString whyNot;
    // Per exchange, or empty with `exchanges` at 0.
    std::optional<double> perExchange(double exchanges) const;
};

// Counts the calls of `pid` around `measure` (the window that samples the process), unless
// `counted` is false (--no-syscalls: the CPU share with no perf attached).
template <typename Window> SyscallFigure countSyscalls(bool counted, qint64 pid, Window&& measure) {
    if (!counted) {
        measure();
        return {std::nullopt, QStringLiteral("not counted (--no-syscalls)")};
    }
    SyscallCounter counter(pid);
    counter.start();
    measure();
    counter.stop();
    return {counter.count(), counter.whyNot()};
}

} // namespace bench
