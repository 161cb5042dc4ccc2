#pragma once
// A single-shot timer to the microsecond. Qt's timers count whole milliseconds, and at a fast
// rate a character takes a tenth of one: a quiet spell rounded to milliseconds ends characters
// early or late. A timerfd where there is one; elsewhere a precise QTimer, rounded up. The timerfd
// costs one call a start and none at its expiry or a stop: it is listened to only while set.

#include <QObject>
#include <QTimer>
#include <memory>

class QSocketNotifier;

namespace linklayer {

class MicroTimer : public QObject {
    Q_OBJECT
public:
    explicit MicroTimer(QObject* parent = nullptr);
    ~MicroTimer() override;

    // Fires once, `us` microseconds from now (at the loop's next pass for 0 or less); a new call
    // replaces the last.
    void start(qint64 us);
    void stop();

signals:
    void timeout();

private:
    void onExpired();

    int fd_ = -1;
    std::unique_ptr<QSocketNotifier> notifier_;
    QTimer fallback_;
    bool active_ = false;
    qint64 dueNs_ = 0; // when the timerfd's time is up, on its clock
};

} // namespace linklayer
