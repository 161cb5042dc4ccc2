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

// System calls over a window of their own, or why they are not known.
struct SyscallFigure {
    std::optional<qint64> count;
    double seconds = 0;
    QString whyNot;
    // Per exchange at `exchangesPerSecond`, if known.
    std::optional<double> perExchange(double exchangesPerSecond) const;
};

// Counts the calls of `pid` for `seconds`, unless `counted` is false (--no-syscalls). Counted in a
// window after the one that samples the CPU: perf attached costs the process some time of its
// own at each switch and call (about 0.1 points of a core at the default line).
SyscallFigure countSyscalls(bool counted, qint64 pid, int seconds);

} // namespace bench
