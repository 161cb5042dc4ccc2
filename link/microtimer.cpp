#include "link/microtimer.h"

#include <QSocketNotifier>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>
#endif

namespace linklayer {
namespace {
#ifdef Q_OS_LINUX
// The timerfd's clock, read without a system call (the vDSO).
qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}
#endif
} // namespace

MicroTimer::MicroTimer(QObject* parent) : QObject(parent) {
    fallback_.setSingleShot(true);
    fallback_.setTimerType(Qt::PreciseTimer);
    connect(&fallback_, &QTimer::timeout, this, &MicroTimer::onExpired);
#ifdef Q_OS_LINUX
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        notifier_->setEnabled(false); // heard only while set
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
        dueNs_ = monotonicNs() + ns;
        // Setting it also clears an expiry not yet read, so the descriptor is only readable
        // once this time is up.
        timerfd_settime(fd_, 0, &at, nullptr);
        notifier_->setEnabled(true);
        return;
    }
#endif
    fallback_.start(static_cast<int>((std::max<qint64>(us, 0) + 999) / 1000));
}

void MicroTimer::stop() {
    active_ = false;
    fallback_.stop();
    // No call to disarm it: unheard, its expiry wakes nobody, and the next start sets it anew.
    if (notifier_) {
        notifier_->setEnabled(false);
    }
}

void MicroTimer::onExpired() {
#ifdef Q_OS_LINUX
    if (fd_ >= 0) {
        // The expiry is not read: the next start clears it, and until then nobody listens. The
        // loop may still bring readiness seen before the timer was set again in the same pass;
        // the new time is not up then.
        if (!active_ || monotonicNs() < dueNs_) {
            notifier_->setEnabled(active_);
            return;
        }
        notifier_->setEnabled(false);
    }
#endif
    // An expiry after stop() (it had fired before) is no timeout.
    if (!active_) {
        return;
    }
    active_ = false;
    emit timeout();
}

} // namespace linklayer
