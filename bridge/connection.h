#pragma once
// One connection to the broker, kept up: libmosquitto on a thread of its own. The thread
// connects, runs mosquitto_loop and, when the broker is away or the connection breaks, waits
// 1, 2, 4, then 5 s between tries; the last will says "offline" on the status topic. What the
// thread learns (connected, a try failed, the credentials refused, a message) comes to the Qt
// thread as queued signals; publishing is the library's thread-safe call from the Qt thread.
//
// Why a thread and not the event loop: a connect resolves the host name and a TLS handshake
// takes round trips, both of which would block the poll cycle's event loop; mosquitto_loop on its
// own thread keeps them off it, and the cycle never waits for the broker.

#include "bridge/brokerurl.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

struct mosquitto;
struct mosquitto_message;

namespace bridge {

// The longest wait between tries.
inline constexpr int kLongestRetryMs = 5000;
// A connect with no answer (CONNACK) within this is a failed try.
inline constexpr int kConnectTimeoutMs = 10000;
inline constexpr int kKeepAliveSeconds = 10;

struct Will {
    QString topic;
    QByteArray payload;
};

class Connection : public QObject {
    Q_OBJECT
public:
    // `subscription` is subscribed with QoS 1 after each connect.
    Connection(BrokerUrl url, Will will, QString subscription, QObject* parent = nullptr);
    ~Connection() override;

    // Starts the thread, which connects; false, with `error` set, when libmosquitto refuses the
    // settings (a CA file it cannot load).
    bool open(QString& error);
    // QoS 0 or 1. False when the connection is not up (as the Qt thread last heard it).
    bool publish(const QString& topic, const QByteArray& payload, int qos, bool retain);
    bool isUp() const { return up_; }
    // Publishes `last` (QoS 1, retained) if up, disconnects cleanly, and ends the thread.
    void close(const QString& topic, const QByteArray& last);

signals:
    void connected();
    // A try failed or the connection broke; detail says how, in English (never a password).
    void failed(const QString& detail);
    // The broker refused the user or password; no more tries follow.
    void credentialsRefused(int code);
    void messageArrived(const QString& topic, const QByteArray& payload, bool retained);

private:
    void run();
    void waitBeforeTry(int ms);
    void post(const QString& detail);
    static void onConnect(mosquitto* m, void* self, int rc);
    static void onMessage(mosquitto* m, void* self, const mosquitto_message* message);

    BrokerUrl url_;
    Will will_;
    QString subscription_;
    mosquitto* m_ = nullptr;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::atomic<bool> stopping_{false};
    std::atomic<bool> acked_{false};
    std::atomic<bool> refused_{false};
    bool up_ = false; // the Qt thread's view
};

} // namespace bridge
