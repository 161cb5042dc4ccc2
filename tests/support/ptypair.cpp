/*
 * Opens a pseudo-terminal pair, sets its slave side to raw mode and moves bytes through the
 * non-blocking master, with poll() as the wait. Both read methods share one buffer: read() hands
 * over all of it, while readUntil() leaves what follows the terminator for the next call. A failed
 * setup or hangUp() leaves the master at -1, which isOpen() reports and on which read() does not
 * wait.
 */
#include "support/ptypair.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

PtyPair::PtyPair() {
    // Close-on-exec keeps the descriptor out of programs the test starts; an inherited copy would
    // hold the line up after hangUp().
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) {
        return;
    }
    char name[128];
    if (grantpt(master_) != 0 || unlockpt(master_) != 0 ||
        ptsname_r(master_, name, sizeof name) != 0) {
        ::close(master_);
        master_ = -1;
        return;
    }
    slavePath_ = QString::fromLocal8Bit(name);
    if (linkDir_.isValid() && QFile::link(slavePath_, linkDir_.filePath(QStringLiteral("line")))) {
        linkPath_ = linkDir_.filePath(QStringLiteral("line"));
    }
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ >= 0) {
        // Raw mode turns off echo and newline translation, so bytes pass unchanged both ways.
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
    }
}

PtyPair::~PtyPair() {
    releaseSlave();
    if (master_ >= 0) {
        ::close(master_);
    }
}

void PtyPair::hangUp() {
    if (!linkPath_.isEmpty()) {
        QFile::remove(linkPath_);
    }
    releaseSlave();
    if (master_ >= 0) {
        ::close(master_);
        master_ = -1;
    }
}

void PtyPair::releaseSlave() {
    if (slave_ >= 0) {
        ::close(slave_);
        slave_ = -1;
    }
}

QByteArray PtyPair::read(int timeoutMs, int atLeast) {
    QDeadlineTimer deadline(timeoutMs);
    while (buffered_.size() < atLeast && master_ >= 0) {
        pollfd p{master_, POLLIN, 0};
        if (::poll(&p, 1, int(deadline.remainingTime())) <= 0) {
            break;
        }
        char chunk[4096];
        const ssize_t n = ::read(master_, chunk, sizeof chunk);
        // On Linux a master with no slave open fails with EIO; that ends the wait, and bytes
        // already buffered are still returned.
        if (n <= 0) {
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
                continue;
            }
            break;
        }
        buffered_.append(chunk, n);
    }
    QByteArray out;
    out.swap(buffered_);
    return out;
}

QByteArray PtyPair::readUntil(char terminator, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    QByteArray out;
    for (;;) {
        if (!buffered_.isEmpty()) {
            // With '\r' as terminator and "ab\rcd" buffered, this returns "ab\r" and keeps "cd".
            const qsizetype end = buffered_.indexOf(terminator);
            if (end >= 0) {
                out += buffered_.left(end + 1);
                buffered_.remove(0, end + 1);
                return out;
            }
            out += buffered_;
            buffered_.clear();
        }
        if (deadline.hasExpired()) {
            return out;
        }
        buffered_ = read(int(deadline.remainingTime()));
        if (buffered_.isEmpty()) {
            return out;
        }
    }
}

bool PtyPair::write(const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0) {
            // Nothing was taken: wait up to 100 ms for room, then try again from the same offset.
            if (errno == EAGAIN || errno == EINTR) {
                pollfd p{master_, POLLOUT, 0};
                ::poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        done += n;
    }
    return true;
}
