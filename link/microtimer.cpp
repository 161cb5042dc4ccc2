#include "link/microtimer.h"

#include <QSocketNotifier>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace linklayer {

MicroTimer::MicroTimer(QObject* parent) : QObject(parent) {
    fallback_.setSingleShot(true);
    fallback_.setTimerType(Qt::PreciseTimer);
    connect(&fallback_, &QTimer::timeout, this, &MicroTimer::onExpired);
#ifdef Q_OS_LINUX
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &MicroTimer::onExpired);
    }
#endif
}

MicroTimer::~MicroTimer() {
    notifier_.reset();
#ifdef Q_OS_LINUX
    if (fd_ >= 0) {
        ::close(fd_);
    }
#endif
}

void MicroTimer::start(qint64 us) {
    active_ = true;
#ifdef Q_OS_LINUX
    if (fd_ >= 0) {
        // A zero time would disarm the timer: the shortest wait stands for "now".
        const qint64 ns = std::max<qint64>(us, 0) * 1000 + 1;
        itimerspec at{};
        at.it_value.tv_sec = static_cast<time_t>(ns / 1'000'000'000);
        at.it_value.tv_nsec = static_cast<long>(ns % 1'000'000'000);
        timerfd_settime(fd_, 0, &at, nullptr); // also clears an expiry not yet read
        return;
    }
#endif
    fallback_.start(static_cast<int>((std::max<qint64>(us, 0) + 999) / 1000));
}

void MicroTimer::stop() {
    active_ = false;
    fallback_.stop();
#ifdef Q_OS_LINUX
    if (fd_ >= 0) {
        const itimerspec disarmed{};
        timerfd_settime(fd_, 0, &disarmed, nullptr);
    }
#endif
}

void MicroTimer::onExpired() {
#ifdef Q_OS_LINUX
    if (fd_ >= 0) {
        // Nothing to read: the timer was set again after it had fired and before the loop came
        // to it, and the new time is not up yet.
        quint64 expirations = 0;
        if (::read(fd_, &expirations, sizeof expirations) != sizeof expirations) {
            return;
        }
    }
#endif
    // An expiry read after stop() (it had fired before) is no timeout.
    if (!active_) {
        return;
    }
    active_ = false;
    emit timeout();
}

} // namespace linklayer
