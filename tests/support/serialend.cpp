/*
 * Wraps one non-blocking descriptor as the client of a serial line and stamps incoming bytes with
 * a monotonic clock. Reading polls the line, appends what came to a hold buffer and hands out
 * bytes only up to a terminator or size limit. What is left stays in the buffer and is served by
 * the next read before the line is polled again.
 */
#include "support/serialend.h"
#include "sim/line.h"
#include "support/monotonic.h"

#include <QDeadlineTimer>

#include <cerrno>
#include <poll.h>
#include <unistd.h>

SerialEnd::SerialEnd(const QString& path) {
    std::string error;
    fd_ = sim::openClientEnd(path.toLocal8Bit().toStdString(), error);
    if (fd_ < 0) {
        error_ = QString::fromStdString(error);
    }
}

SerialEnd::~SerialEnd() {
    close();
}

void SerialEnd::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

qint64 SerialEnd::write(const QByteArray& bytes) {
    const qint64 t = monotonicUs();
    qsizetype done = 0;
    while (done < bytes.size()) {
        // Resumes at done, because a non-blocking write may accept only part of the bytes.
        const ssize_t n = ::write(fd_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            if (errno == EAGAIN || errno == EINTR) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return -1;
        }
        done += n;
    }
    return t;
}

Arrival SerialEnd::read(int timeoutMs, char terminator, int maxBytes) {
    Arrival a;
    QDeadlineTimer deadline(timeoutMs);
    // Takes from what an earlier read held back first; returns true once done.
    auto take = [&](qint64 now) {
        // With "A\rB\r" held and '\r' as terminator, end is 1, so n becomes 2: "A\r" is handed out
        // and "B\r" stays held.
        qsizetype n = qMin<qsizetype>(held_.size(), maxBytes - a.bytes.size());
        bool done = a.bytes.size() + n >= maxBytes;
        if (terminator != '\0') {
            const qsizetype end = held_.indexOf(terminator);
            if (end >= 0 && end < n) {
                n = end + 1;
                done = true;
            }
        }
        if (n > 0) {
            if (a.bytes.isEmpty()) {
                // Bytes held from an earlier read get the time of the call that hands them out.
                a.firstUs = now;
            }
            a.lastUs = now;
            a.bytes += held_.left(n);
            held_.remove(0, n);
        }
        return done;
    };
    // A request met wholly from held bytes returns here with reads still 0.
    if (!held_.isEmpty() && take(monotonicUs())) {
        return a;
    }
    while (fd_ >= 0) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(deadline.remainingTime())) <= 0) {
            break;
        }
        char c[4096];
        const ssize_t n = ::read(fd_, c, sizeof c);
        const qint64 now = monotonicUs();
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            hungUp_ = true; // EIO or end of file: the master is gone
            break;
        }
        ++a.reads;
        held_.append(c, n);
        if (take(now)) {
            break;
        }
    }
    return a;
}
