#pragma once
// Wakes the event loop the moment a precise timer of the same interval is due. Qt rounds each
// wait up to a whole millisecond from when the loop goes to sleep, so without it the repaint that
// follows a reply would be added to the gap instead of overlapping it. A timerfd where there is
// one; elsewhere it does nothing and the timer alone paces.

#include <QObject>
#include <QSocketNotifier>
#include <memory>

namespace exchange {

class SendWaker : public QObject {
    Q_OBJECT
public:
    explicit SendWaker(QObject* parent = nullptr);
    ~SendWaker() override;

    // The loop wakes `ms` milliseconds from now (once; a new call replaces the last).
    void arm(int ms);

private:
    void onWake();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
};

} // namespace exchange
