#include "exchange/sendwaker.h"

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>
#endif

namespace exchange {

SendWaker::SendWaker(QObject* parent) : QObject(parent) {
#ifdef Q_OS_LINUX
    fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ >= 0) {
        notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
        connect(notifier_.get(), &QSocketNotifier::activated, this, &SendWaker::onWake);
    }
#endif
}

SendWaker::~SendWaker() {
    notifier_.reset();
#ifdef Q_OS_LINUX
    if (fd_ >= 0) {
        ::close(fd_);
    }
#endif
}

void SendWaker::arm(int ms) {
#ifdef Q_OS_LINUX
    if (fd_ < 0 || ms <= 0) {
        return; // a zero interval is due at the loop's next pass anyway
    }
    itimerspec at{};
    at.it_value.tv_sec = ms / 1000;
    at.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000L;
    timerfd_settime(fd_, 0, &at, nullptr);
#else
    Q_UNUSED(ms)
#endif
}

void SendWaker::onWake() {
#ifdef Q_OS_LINUX
    quint64 expirations = 0;
    [[maybe_unused]] const auto n = ::read(fd_, &expirations, sizeof expirations);
#endif
    // Nothing more: the timer is due now and fires in this same pass of the event loop.
}

} // namespace exchange
