#include "panel/trafficlog.h"

#include "link/traffic.h"

#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace panel {

namespace {

qint64 monotonicMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

struct TrafficLogWriter::State {
    int fd = -1;
    int wake[2] = {-1, -1}; // a byte in it ends a wait for the log to take more
    QString name;
    qsizetype capacity = 0;

    std::mutex mutex;
    std::condition_variable changed;
    std::deque<QByteArray> queue;
    qsizetype queuedBytes = 0; // queued, and taken by the thread until written
    qint64 dropped = 0;
    bool stopping = false;
    qint64 deadlineMs = 0; // with stopping: when the thread gives up waiting for the log
    bool finished = false;
    bool failureSaid = false;

    static constexpr int kGatherMs = 100;

    void run();
    bool writeAll(const QByteArray& data);
    void sayFailure(int error);
};

void TrafficLogWriter::State::sayFailure(int error) {
    if (failureSaid) {
        return;
    }
    failureSaid = true;
    std::fprintf(stderr, "fp0panel: the traffic log %s cannot be written: %s\n",
                 qUtf8Printable(name), std::strerror(error));
}

// Waits for the log to take more only until the wake pipe says stop and the grace is over, so a
// reader that never reads cannot hold up the exit. False once it gives up.
bool TrafficLogWriter::State::writeAll(const QByteArray& data) {
    qsizetype done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n > 0) {
            done += n;
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int timeoutMs = -1;
            {
                const std::lock_guard lock(mutex);
                if (stopping) {
                    timeoutMs = int(std::max<qint64>(0, deadlineMs - monotonicMs()));
                    if (timeoutMs == 0) {
                        return false;
                    }
                }
            }
            pollfd fds[2] = {{fd, POLLOUT, 0}, {wake[0], POLLIN, 0}};
            if (::poll(fds, 2, timeoutMs) > 0 && (fds[1].revents & POLLIN)) {
                char drain[16];
                while (::read(wake[0], drain, sizeof drain) > 0) {
                }
            }
            continue;
        }
        sayFailure(n < 0 ? errno : EIO);
        return true; // this batch is lost; later lines are tried again (a disk that has room)
    }
    return true;
}

void TrafficLogWriter::State::run() {
    // The quit signals are for the window's thread; a reader that goes away gives EPIPE here
    // rather than ending the program by SIGPIPE.
    sigset_t blocked;
    sigemptyset(&blocked);
    for (const int signo : {SIGPIPE, SIGTERM, SIGINT, SIGHUP}) {
        sigaddset(&blocked, signo);
    }
    pthread_sigmask(SIG_BLOCK, &blocked, nullptr);

    constexpr qsizetype kBatchBytes = 64 * 1024;
    std::unique_lock lock(mutex);
    for (;;) {
        if (queue.empty()) {
            if (stopping) {
                break; // everything is written
            }
            // The queue is taken every kGatherMs, all at once: a wake-up for each line would cost
            // more than the lines. A stop ends the wait.
            changed.wait_for(lock, std::chrono::milliseconds(kGatherMs),
                             [this] { return stopping; });
            continue;
        }
        QByteArray batch;
        while (!queue.empty() && batch.size() < kBatchBytes) {
            batch += queue.front();
            queue.pop_front();
        }
        lock.unlock();
        const bool goOn = writeAll(batch);
        lock.lock();
        queuedBytes -= batch.size();
        if (!goOn) {
            break;
        }
    }
    ::close(fd);
    ::close(wake[0]);
    ::close(wake[1]);
    finished = true;
    changed.notify_all();
}

TrafficLogWriter::TrafficLogWriter(int fd, QString name, qsizetype capacityBytes)
    : state_(std::make_shared<State>()) {
    state_->fd = fd;
    state_->name = std::move(name);
    state_->capacity = capacityBytes;
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (::pipe2(state_->wake, O_CLOEXEC | O_NONBLOCK) != 0) {
        state_->wake[0] = state_->wake[1] = -1; // poll() skips it; stop() then waits its grace
    }
    thread_ = std::thread([state = state_] { state->run(); });
}

TrafficLogWriter::~TrafficLogWriter() {
    stop(0);
}

void TrafficLogWriter::append(const QByteArray& stamp, const QByteArray& text) {
    State& s = *state_;
    {
        const std::lock_guard lock(s.mutex);
        if (s.stopping) {
            return;
        }
        QByteArray marker;
        if (s.dropped > 0) {
            marker = stamp + "ev - traffic log: " + QByteArray::number(s.dropped) +
                     (s.dropped == 1 ? " line" : " lines") +
                     " dropped here, the log did not take them fast enough\n";
        }
        const qsizetype size = stamp.size() + text.size() + 1;
        if (s.queuedBytes + marker.size() + size > s.capacity) {
            ++s.dropped;
            return;
        }
        if (!marker.isEmpty()) {
            s.queuedBytes += marker.size();
            s.queue.push_back(std::move(marker));
            s.dropped = 0;
        }
        s.queuedBytes += size;
        s.queue.push_back(stamp + text + '\n'); // taken by the thread's next round
    }
}

void TrafficLogWriter::stop(int graceMs) {
    if (!thread_.joinable()) {
        return;
    }
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    s.stopping = true;
    s.deadlineMs = monotonicMs() + graceMs;
    if (!s.finished && s.wake[1] >= 0) {
        [[maybe_unused]] const ssize_t n = ::write(s.wake[1], "", 1);
    }
    s.changed.notify_all();
    // A write to a regular file cannot be interrupted; if one hangs (a dead network file system),
    // the thread is left to the end of the process.
    const bool finished = s.changed.wait_for(lock, std::chrono::milliseconds(graceMs + 200),
                                             [&s] { return s.finished; });
    lock.unlock();
    if (finished) {
        thread_.join();
    } else {
        thread_.detach();
    }
}

namespace {

TrafficLogWriter* writer = nullptr; // left to the end of the process: a hung thread may hold it
bool toStderr = false;              // the logging rules switch the category on
bool installed = false;
QtMessageHandler previousHandler = nullptr;
QLoggingCategory::CategoryFilter previousFilter = nullptr;

// What is still queued at exit gets this long to go out.
constexpr int kExitGraceMs = 500;

bool isTraffic(const char* category) {
    return category && std::strcmp(category, linklayer::trafficLog().categoryName()) == 0;
}

void filterCategory(QLoggingCategory* category) {
    if (previousFilter) {
        previousFilter(category); // the logging rules
    }
    if (isTraffic(category->categoryName())) {
        toStderr = category->isInfoEnabled();
        if (writer) {
            category->setEnabled(QtInfoMsg, true);
        }
    }
}

// The local time to the millisecond and a blank. Seconds are turned into a date and time once
// each: the log runs on the exchange's path, at every frame and reply.
QByteArray stamp() {
    static time_t second = -1;
    static char dateTime[32] = {};
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    if (now.tv_sec != second) {
        tm local{};
        localtime_r(&now.tv_sec, &local);
        std::strftime(dateTime, sizeof dateTime, "%Y-%m-%d %H:%M:%S", &local);
        second = now.tv_sec;
    }
    char text[48];
    const int n = std::snprintf(text, sizeof text, "%s.%03d ", dateTime,
                                static_cast<int>(now.tv_nsec / 1'000'000));
    return QByteArray(text, n);
}

void handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!isTraffic(context.category)) {
        if (previousHandler) {
            previousHandler(type, context, message);
        } else {
            std::fprintf(stderr, "%s\n", qUtf8Printable(qFormatLogMessage(type, context, message)));
        }
        return;
    }
    const QByteArray when = stamp();
    const QByteArray text = message.toUtf8();
    if (writer) {
        writer->append(when, text);
    }
    if (toStderr) {
        const QByteArray line = when + text + '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    }
}

void endLog() {
    linklayer::endReceivedLog();
    if (writer) {
        writer->stop(kExitGraceMs);
    }
}

// Opens for appending without waiting: a FIFO with no reader fails (ENXIO) rather than
// blocking until one comes.
int openForAppending(const QString& path, QString& error) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(),
                          O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
        return fd;
    }
    const int why = errno;
    struct stat st {};
    if (why == ENXIO && ::stat(name.constData(), &st) == 0 && S_ISFIFO(st.st_mode)) {
        error = QStringLiteral("cannot open the traffic log %1: it is a FIFO that no process "
                               "reads; start its reader first")
                    .arg(path);
    } else {
        error = QStringLiteral("cannot open the traffic log %1: %2")
                    .arg(path, QString::fromLocal8Bit(std::strerror(why)));
    }
    return -1;
}

} // namespace

bool startTrafficLog(const QString& path, QString& error) {
    if (!path.isEmpty()) {
        if (writer) {
            error = QStringLiteral("the traffic log is already open");
            return false;
        }
        const int fd = openForAppending(path, error);
        if (fd < 0) {
            return false;
        }
        writer = new TrafficLogWriter(fd, path);
    }
    if (!installed) {
        installed = true;
        // The filter sees every category as it is made and whenever the rules change; the
        // traffic category is made now, so that it is seen at once (and before the exit
        // handler, so that it outlives it).
        linklayer::trafficLog();
        std::atexit(endLog);
        previousHandler = qInstallMessageHandler(handleMessage);
        previousFilter = QLoggingCategory::installFilter(filterCategory);
    } else {
        QLoggingCategory::installFilter(filterCategory); // applies the file to the category
    }
    return true;
}

} // namespace panel
