#pragma once
// The yardstick: the five polls in a tight loop on a thread of its own, each sent the moment the
// reply to the previous one is complete. No tick, no event loop, no display.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <pthread.h>
#include <thread>
#include <vector>

namespace bench {

class IdealClient {
public:
    IdealClient() = default;
    ~IdealClient();
    IdealClient(const IdealClient&) = delete;
    IdealClient& operator=(const IdealClient&) = delete;

    // Opens the line raw at `baud` (or connects to tcp://IPV4:PORT) and starts polling. False with
    // error() if the line does not open.
    bool start(const QString& path, int baud = 9600);
    void stop();
    QString error() const { return error_; }
    // CPU time of the polling thread so far (user + system), in microseconds.
    qint64 cpuUs() const;

private:
    void run();

    std::vector<QByteArray> frames_;
    int fd_ = -1;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    pthread_t handle_{}; // for reading the thread's CPU clock
    QString error_;
};

} // namespace bench
