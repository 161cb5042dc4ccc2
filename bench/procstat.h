#pragma once
// What the OS counts for a running process, from /proc.

#include <QtGlobal>

namespace bench {

struct ProcessSample {
    bool ok = false;
    qint64 cpuUs = 0;     // user + system time of all its threads (of those alive, in ns steps)
    qint64 peakRssKb = 0; // VmHWM: the most it has been resident
    qint64 rssKb = 0;     // VmRSS now
    qint64 wakeups = 0;   // context switches of all its threads, voluntary and not
    int threads = 0;
};

ProcessSample sampleProcess(qint64 pid);
// The CPU time of all of a process's live threads in ns, from the scheduler's own account
// (/proc/PID/task/*/schedstat); 0 where the kernel keeps none. Threads that ended are not in it.
qint64 cpuNs(qint64 pid);

} // namespace bench
