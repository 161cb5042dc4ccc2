#include "history/record.h"

#include <QFile>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace history {

namespace {

constexpr char kCrLf[] = "\r\n";

RecordFailureKind openKind(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return RecordFailureKind::FolderMissing;
    case EACCES:
    case EPERM:
    case EROFS:
        return RecordFailureKind::NoPermission;
    case EISDIR:
        return RecordFailureKind::IsAFolder;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return RecordFailureKind::DiskFull;
    default:
        return RecordFailureKind::OpenFailed;
    }
}

RecordFailureKind writeKind(int error) {
    switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return RecordFailureKind::DiskFull;
    default:
        return RecordFailureKind::WriteFailed;
    }
}

// The whole of bytes in one write(); a write interrupted before it wrote anything is tried again.
// Returns the count written (short on a full disk) or -1 with errno.
ssize_t writeOnce(int fd, const QByteArray& bytes) {
    for (;;) {
        const ssize_t n = ::write(fd, bytes.constData(), static_cast<size_t>(bytes.size()));
        if (n >= 0 || errno != EINTR) {
            return n;
        }
    }
}

// Writes bytes whole, or returns the errno that stopped them.
int writeWhole(int fd, const QByteArray& bytes) {
    const ssize_t n = writeOnce(fd, bytes);
    if (n == bytes.size()) {
        return 0;
    }
    if (n < 0) {
        return errno;
    }
    // A short write: the rest, once, only to learn why (a full disk, as a rule).
    const ssize_t rest = writeOnce(fd, bytes.sliced(n));
    if (rest == bytes.size() - n) {
        return 0;
    }
    return rest < 0 ? errno : ENOSPC;
}

void appendCell(QByteArray& row, std::optional<qint64> value) {
    row += ',';
    if (value) {
        row += QByteArray::number(*value);
    }
}

void appendBits(QByteArray& row, std::optional<quint16> word, int count) {
    for (int i = 0; i < count; ++i) {
        row += ',';
        if (word) {
            row += ((*word >> i) & 1) ? '1' : '0';
        }
    }
}

void appendNames(QByteArray& line, char type, int count) {
    for (int i = 0; i < count; ++i) {
        line += ',';
        line += type;
        line += QByteArray::number(i, 16).toUpper();
    }
}

QByteArray twoDigits(int v) {
    return QByteArray::number(v).rightJustified(2, '0');
}

} // namespace

// Syncs the file to the disk after rows were written, beside the cycle; the first error it meets
// is kept for the next row to report.
struct Record::Syncer {
    explicit Syncer(int f) : fd(f), thread([this] { run(); }) {}
    ~Syncer() {
        {
            const std::lock_guard lock(mutex);
            quit = true;
        }
        wake.notify_one();
        thread.join();
    }
    void poke() {
        {
            const std::lock_guard lock(mutex);
            dirty = true;
        }
        wake.notify_one();
    }
    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return dirty || quit; });
            if (!dirty) {
                return;
            }
            dirty = false;
            lock.unlock();
            // A device or pipe that cannot be synced (EINVAL, EROFS) has nothing to lose.
            if (::fdatasync(fd) != 0 && errno != EINVAL && errno != EROFS && errno != EINTR) {
                error.store(errno);
            }
            lock.lock();
        }
    }

    const int fd;
    std::mutex mutex;
    std::condition_variable wake;
    bool dirty = false;
    bool quit = false;
    std::atomic<int> error{0};
    std::thread thread; // last: it starts once the rest is set
};

Record::Record(QString path, int fd, qint64 size, commands::WatchList watched, LineEnd lineEnd)
    : path_(std::move(path)), fd_(fd), size_(size), watched_(std::move(watched)), lineEnd_(lineEnd),
      syncer_(std::make_unique<Syncer>(fd)) {}

Record::~Record() {
    syncer_.reset();
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

Record::Opened Record::open(const QString& path, const commands::WatchList& watched) {
    const QByteArray name = QFile::encodeName(path);
    const QByteArray head = header(watched);
    // An existing file is read first, so that one with another header is never opened to write.
    bool needsHeader = true;
    LineEnd lineEnd = LineEnd::CrLf;
    off_t headSize = static_cast<off_t>(head.size()); // the header's length in the file
    off_t wholeSize = -1; // where the last whole row ends, when a cut one follows it
    if (const int in = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK); in >= 0) {
        struct stat st {};
        ::fstat(in, &st);
        if (S_ISDIR(st.st_mode)) {
            ::close(in);
            return {nullptr, {RecordFailureKind::IsAFolder, EISDIR}};
        }
        if (S_ISREG(st.st_mode) && st.st_size > 0) {
            QByteArray first(head.size(), '\0');
            const ssize_t n = ::pread(in, first.data(), static_cast<size_t>(first.size()), 0);
            // The tail, to find the end of the last whole row: a writer killed in the middle of
            // a row (a write that crosses a page can be cut there) left the rest of it behind.
            const off_t tailSize = std::min<off_t>(st.st_size, 64 * 1024);
            QByteArray tail(static_cast<qsizetype>(tailSize), '\0');
            const ssize_t m =
                ::pread(in, tail.data(), static_cast<size_t>(tail.size()), st.st_size - tailSize);
            ::close(in);
            // The same header with LF alone (an editor or a tool rewrote the file so) is the
            // same header: one byte shorter, so what was read holds it and a byte beyond.
            const QByteArray headLf = head.chopped(2) + '\n';
            if (n == head.size() && first == head) {
                lineEnd = LineEnd::CrLf;
            } else if (n >= headLf.size() && first.startsWith(headLf)) {
                lineEnd = LineEnd::Lf;
                headSize = static_cast<off_t>(headLf.size());
            } else {
                return {nullptr, {RecordFailureKind::OtherHeader, 0}};
            }
            if (m != tail.size()) {
                return {nullptr, {RecordFailureKind::OtherHeader, 0}};
            }
            needsHeader = false;
            if (!tail.endsWith('\n')) {
                const qsizetype lastEnd = tail.lastIndexOf('\n');
                wholeSize = lastEnd < 0 ? headSize : st.st_size - tailSize + lastEnd + 1;
            }
        } else {
            ::close(in);
        }
    }
    // Non-blocking, so that a FIFO with no reader fails instead of hanging the window.
    const int fd =
        ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) {
        const int error = errno;
        return {nullptr, {openKind(error), error}};
    }
    // A cut row goes: the file holds whole rows only, and the next row starts a line of its own.
    if (wholeSize >= 0 && ::ftruncate(fd, std::max(wholeSize, headSize)) != 0) {
        const int error = errno;
        ::close(fd);
        return {nullptr, {writeKind(error), error}};
    }
    if (needsHeader) {
        if (const int error = writeWhole(fd, head); error != 0) {
            ::close(fd);
            return {nullptr, {writeKind(error), error}};
        }
    }
    struct stat st {};
    ::fstat(fd, &st);
    return {std::unique_ptr<Record>(new Record(path, fd, st.st_size, watched, lineEnd)), {}};
}

bool Record::append(const CycleSample& sample) {
    if (failure_) {
        return false;
    }
    if (const int error = syncer_->error.load(); error != 0) {
        stop({writeKind(error), error});
        return false;
    }
    const QByteArray line = row(sample, watched_, lineEnd_);
    if (const int error = writeWhole(fd_, line); error != 0) {
        // Cut a partial row off again, so that the file holds whole rows only.
        if (::ftruncate(fd_, size_) != 0) {
            // A device or pipe has no size to go back to.
        }
        stop({writeKind(error), error});
        return false;
    }
    size_ += line.size();
    ++rows_;
    syncer_->poke();
    return true;
}

RecordFailure Record::failure() const {
    return failure_;
}

void Record::stop(RecordFailure failure) {
    failure_ = failure;
    syncer_.reset();
    ::close(fd_);
    fd_ = -1;
}

QByteArray Record::header(const commands::WatchList& watched) {
    QByteArray line = "time,mode";
    for (int i = 0; i < protocol::kFixedRegisters; ++i) {
        line += ",DT" + QByteArray::number(i);
    }
    appendNames(line, 'X', 16);
    appendNames(line, 'Y', 16);
    appendNames(line, 'R', 8);
    for (const commands::WatchEntry& e : watched) {
        line += ',' + e.name().toUtf8(); // names are DTn: nothing to quote
    }
    return line + kCrLf;
}

QByteArray Record::row(const CycleSample& s, const commands::WatchList& watched, LineEnd lineEnd) {
    // Every cell is a number, a time, RUN or PROG: none holds a comma, quote or line break, so
    // RFC 4180 needs no quotes.
    QByteArray line;
    line.reserve(64 + 40 * 2 + 8 * static_cast<qsizetype>(watched.size()));
    line += timeText(s.time);
    line += ',';
    if (s.run) {
        line += *s.run ? "RUN" : "PROG";
    }
    for (int i = 0; i < protocol::kFixedRegisters; ++i) {
        appendCell(line,
                   s.dt ? std::optional<qint64>((*s.dt)[static_cast<size_t>(i)]) : std::nullopt);
    }
    appendBits(line, s.x, 16);
    appendBits(line, s.y, 16);
    appendBits(line, s.r, 8);
    for (std::size_t i = 0; i < watched.size(); ++i) {
        line += ',';
        if (i < s.watched.size() && s.watched[i]) {
            line += commands::watchedValueText(watched[i].format, *s.watched[i]).toLatin1();
        }
    }
    return line + (lineEnd == LineEnd::Lf ? "\n" : kCrLf);
}

QByteArray Record::timeText(const QDateTime& given) {
    // The cycle is stamped in UTC, which costs no look at the time zone at every poll; the row
    // says local time, once a cycle.
    const QDateTime time = given.timeSpec() == Qt::UTC ? given.toLocalTime() : given;
    QByteArray text = time.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz").toLatin1();
    const int offset = time.offsetFromUtc() / 60;
    text += offset < 0 ? '-' : '+';
    text += twoDigits(std::abs(offset) / 60) + ':' + twoDigits(std::abs(offset) % 60);
    return text;
}

} // namespace history
