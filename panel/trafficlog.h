#pragma once
// Where the traffic log's lines go (the category of link/traffic.h). Each line is stamped with the
// local time to the millisecond. With a file (fp0panel --log FILE) the category is switched on and
// every line is appended to the file by a writer thread of its own, within a tenth of a second
// (the lines of that time in one write), so that a slow or stuck log (a FIFO nobody reads, a full
// pipe) never holds up the window: lines wait in a bounded queue, and lines that do not fit are
// counted and the count is logged where writing resumes. Where QT_LOGGING_RULES switches the
// category on, the same lines go to stderr. Messages of other categories go where they went
// before.

#include <QByteArray>
#include <QString>

#include <memory>
#include <thread>

namespace panel {

// Installs the handler once; `path` empty: no file. False, with the reason in `error`, if the
// file cannot be opened for appending, or if it is a FIFO that nobody reads. The open never
// blocks. The writer is stopped at exit.
bool startTrafficLog(const QString& path, QString& error);

// Writes lines to a descriptor from a thread of its own, in the order they came.
class TrafficLogWriter {
public:
    // What may wait in the queue: a minute and more of a busy line's log.
    static constexpr qsizetype kCapacityBytes = 1024 * 1024;

    // Takes `fd` (set non-blocking) and closes it when stopped; `name` is for the message of a
    // failed write.
    TrafficLogWriter(int fd, QString name, qsizetype capacityBytes = kCapacityBytes);
    ~TrafficLogWriter();
    TrafficLogWriter(const TrafficLogWriter&) = delete;
    TrafficLogWriter& operator=(const TrafficLogWriter&) = delete;

    // Queues "<stamp><text>\n"; never waits for the log. A line that does not fit is counted, and
    // the next one that fits is preceded by a line with the count.
    void append(const QByteArray& stamp, const QByteArray& text);

    // Ends the thread: what is queued is written as far as the log takes it within `graceMs`,
    // the rest is left. Returns at the latest about `graceMs` later, even if a write hangs.
    void stop(int graceMs);

private:
    struct State; // shared with the thread, which may outlive this object if a write hangs
    std::shared_ptr<State> state_;
    std::thread thread_;
};

} // namespace panel
