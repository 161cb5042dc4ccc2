/*
 * Drives a line as fast as its device answers: one thread writes a request, waits for the CR that
 * ends the reply, and writes the next. start() builds the frames and opens the descriptor before
 * it launches run(), so the loop never sees either half made. After that the two threads share
 * stop_ as their signal. stop() sets it, joins the thread, and closes the descriptor only when
 * nobody can still be using it.
 */
#include "bench/idealclient.h"

#include "protocol/builders.h"
#include "protocol/frame.h"
#include "sim/line.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace bench {

IdealClient::~IdealClient() {
    stop();
}

namespace {

// A blocking connection to tcp://IPV4:PORT with no delay on small writes; -1 with `error`.
int connectTcp(const QString& target, std::string& error) {
    const QString rest = target.mid(6);
    const qsizetype colon = rest.lastIndexOf(u':');
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(rest.mid(colon + 1).toUShort());
    // Without a colon the index is -1, and this test rejects it whatever port was read above.
    // inet_pton takes a dotted address only, so a host name ends here too.
    if (colon < 0 ||
        inet_pton(AF_INET, rest.left(colon).toLatin1().constData(), &to.sin_addr) != 1) {
        error = "not tcp://IPV4:PORT: " + target.toStdString();
        return -1;
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
        error = target.toStdString() + ": " + std::strerror(errno);
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return fd;
}

} // namespace

bool IdealClient::start(const QString& path, int baud) {
    for (const auto& poll : protocol::polls()) {
        frames_.push_back(protocol::toWire(protocol::frame(poll.text)));
    }
    std::string error;
    fd_ = path.startsWith(QLatin1String("tcp://"))
              ? connectTcp(path, error)
              : sim::openClientEnd(path.toLocal8Bit().toStdString(), error, baud);
    if (fd_ < 0) {
        error_ = QString::fromStdString(error);
        return false;
    }
    thread_ = std::thread([this] { run(); });
    handle_ = thread_.native_handle();
    return true;
}

void IdealClient::stop() {
    stop_ = true;
    if (thread_.joinable()) {
        thread_.join();
    }
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

// Gives 0 before start() and again after stop(), when the thread is no longer joinable. Take the
// closing sample before stopping, or the difference is lost.
qint64 IdealClient::cpuUs() const {
    if (!thread_.joinable()) {
        return 0;
    }
    clockid_t clock{};
    if (pthread_getcpuclockid(handle_, &clock) != 0) {
        return 0;
    }
    timespec ts{};
    clock_gettime(clock, &ts);
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void IdealClient::run() {
    std::size_t step = 0;
    char buffer[256];
    while (!stop_) {
        const QByteArray& frame = frames_[step];
        qsizetype done = 0;
        // A write may take only part of the frame, so `done` keeps the place. The 100 ms limit on
        // each wait lets stop_ be noticed on a blocked line.
        while (done < frame.size() && !stop_) {
            const ssize_t n = ::write(fd_, frame.constData() + done, size_t(frame.size() - done));
            if (n > 0) {
                done += n;
            } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            } else {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 100);
            }
        }
        // The reply is complete at its CR. With no reply within a second, start over at step 0.
        bool complete = false;
        // Adds up only the polls that time out, so ten of them, in a row or not, give up on this
        // reply.
        int silentMs = 0;
        while (!complete && !stop_ && silentMs < 1000) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 100) == 0) {
                silentMs += 100;
                continue;
            }
            const ssize_t n = ::read(fd_, buffer, sizeof buffer);
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            }
            for (ssize_t i = 0; i < n; ++i) {
                complete = complete || buffer[i] == '\r';
            }
        }
        // With five frames, step 4 wraps to (4 + 1) % 5 = 0.
        step = complete ? (step + 1) % frames_.size() : 0;
    }
}

} // namespace bench
