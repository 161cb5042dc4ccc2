#include "bench/procstat.h"

#include <QDir>
#include <QFile>

#include <unistd.h>

namespace bench {
namespace {

QByteArray readProc(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The number after "Name:" in a status file; 0 if absent.
qint64 statusField(const QByteArray& status, QByteArrayView name) {
    for (const QByteArray& line : status.split('\n')) {
        // Matching at the start of the line keeps "voluntary_ctxt_switches:" from finding the
        // nonvoluntary line.
        if (line.startsWith(name)) {
            return line.mid(name.size()).trimmed().split(' ').value(0).toLongLong();
        }
    }
    return 0;
}

} // namespace

qint64 cpuNs(qint64 pid) {
    qint64 ns = 0;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString& task : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        ns += readProc(tasks + u'/' + task + QStringLiteral("/schedstat"))
                  .split(' ')
                  .value(0)
                  .toLongLong();
    }
    return ns;
}

ProcessSample sampleProcess(qint64 pid) {
    ProcessSample s;
    const QString base = QStringLiteral("/proc/%1").arg(pid);
    const QByteArray stat = readProc(base + QStringLiteral("/stat"));
    const qsizetype close = stat.lastIndexOf(')');
    if (close < 0) {
        return s;
    }
    // After the command name: field 3 (state) is at index 0, so utime (14) is at 11.
    const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
    if (fields.size() < 18) {
        return s;
    }
    const qint64 ticks = fields[11].toLongLong() + fields[12].toLongLong();
    s.threads = fields[17].toInt();
    // The scheduler's own account where the kernel keeps one: the ticks of stat are 10 ms, too
    // coarse for a tenth of a point of a core over half a minute.
    const qint64 ns = cpuNs(pid);
    s.cpuUs = ns > 0 ? ns / 1000 : ticks * 1000000 / sysconf(_SC_CLK_TCK);

    const QByteArray status = readProc(base + QStringLiteral("/status"));
    s.peakRssKb = statusField(status, "VmHWM:");
    s.rssKb = statusField(status, "VmRSS:");
    const QStringList tasks =
        QDir(base + QStringLiteral("/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& task : tasks) {
        const QByteArray ts =
            readProc(base + QStringLiteral("/task/") + task + QStringLiteral("/status"));
        s.wakeups += statusField(ts, "voluntary_ctxt_switches:") +
                     statusField(ts, "nonvoluntary_ctxt_switches:");
    }
    s.ok = true;
    return s;
}

} // namespace bench
