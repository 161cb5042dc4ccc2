/*
 * Drives one MQTT client from a worker thread and hands its events to the object's own thread.
 * open() configures the client and starts run(), which calls mosquitto_loop; the library calls
 * onConnect and onMessage from inside that loop, so they run on the worker. They set the atomics
 * run() checks and queue lambdas that write up_ and emit the signals, so up_ needs no lock.
 * close() goes the other way: last publish, stop flag, disconnect, join.
 */
#include "bridge/connection.h"

#include <mosquitto.h>

#include <QMetaObject>
#include <chrono>
#include <cstring>

namespace bridge {

namespace {

void initLibrary() {
    // mosquitto_lib_init is not thread-safe; the first connection calls it, on the Qt thread.
    static const bool done = [] {
        mosquitto_lib_init();
        return true;
    }();
    (void)done;
}

QString rcText(int rc, int error) {
    if (rc == MOSQ_ERR_ERRNO) {
        return QString::fromLocal8Bit(std::strerror(error));
    }
    return QString::fromUtf8(mosquitto_strerror(rc));
}

} // namespace

Connection::Connection(BrokerUrl url, Will will, QString subscription, QObject* parent)
    : QObject(parent), url_(std::move(url)), will_(std::move(will)),
      subscription_(std::move(subscription)) {}

Connection::~Connection() {
    // The worker uses m_, so it is joined before the client is destroyed; the empty topic skips
    // the last publish.
    if (thread_.joinable()) {
        close({}, {});
    }
    if (m_) {
        mosquitto_destroy(m_);
    }
}

bool Connection::open(QString& error) {
    initLibrary();
    // A clean session: a set sent while the bridge was away is not carried out when it comes back.
    m_ = mosquitto_new(nullptr, true, this);
    if (!m_) {
        error = QStringLiteral("cannot make a client (out of memory)");
        return false;
    }
    // publish() runs on the Qt thread while the worker is in mosquitto_loop, so the library has to
    // be told of the threads.
    mosquitto_threaded_set(m_, true);
    mosquitto_int_option(m_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
    mosquitto_connect_callback_set(m_, &Connection::onConnect);
    mosquitto_message_callback_set(m_, &Connection::onMessage);
    const QByteArray willTopic = will_.topic.toUtf8();
    // The will travels in the CONNECT packet, so it is set before the thread starts.
    mosquitto_will_set(m_, willTopic.constData(), int(will_.payload.size()),
                       will_.payload.constData(), 1, true);
    if (!url_.user.isEmpty()) {
        const QByteArray user = url_.user.toUtf8();
        const QByteArray password = url_.password.value_or(QString()).toUtf8();
        // A null pointer sends the user name alone; an empty password that was given is still
        // passed on as a password.
        mosquitto_username_pw_set(m_, user.constData(),
                                  url_.password ? password.constData() : nullptr);
    }
    if (url_.tls) {
        const QByteArray ca = url_.caFile.toLocal8Bit();
        if (const int rc =
                mosquitto_tls_set(m_, ca.constData(), nullptr, nullptr, nullptr, nullptr);
            rc != MOSQ_ERR_SUCCESS) {
            error = QStringLiteral("--ca: %1").arg(rcText(rc, errno));
            return false;
        }
    }
    thread_ = std::thread([this] { run(); });
    return true;
}

void Connection::run() {
    const QByteArray host = url_.host.toUtf8();
    int retryMs = 1000;
    bool first = true;
    while (!stopping_) {
        // Cleared for each try, or the CONNACK of an earlier session would switch off the timeout
        // below.
        acked_ = false;
        int rc = first ? mosquitto_connect_async(m_, host.constData(), url_.port, kKeepAliveSeconds)
                       : mosquitto_reconnect_async(m_);
        int error = errno;
        first = false;
        bool wasUp = false;
        if (rc == MOSQ_ERR_SUCCESS) {
            const auto start = std::chrono::steady_clock::now();
            std::chrono::steady_clock::time_point stopAt{};
            for (;;) {
                // Waits at most half a second for traffic, so that a stop or a connect timeout is
                // noticed on a silent socket too.
                rc = mosquitto_loop(m_, 500, 1);
                error = errno;
                // Read before rc is tested: a CONNACK and a break within one loop call still count
                // as having been up.
                wasUp = wasUp || acked_;
                if (rc != MOSQ_ERR_SUCCESS) {
                    break;
                }
                const auto now = std::chrono::steady_clock::now();
                if (stopping_) {
                    // The loop writes what close() queued (the last publish, DISCONNECT) and
                    // then ends; a broker that takes none of it is left after two seconds.
                    if (stopAt == std::chrono::steady_clock::time_point{}) {
                        stopAt = now + std::chrono::seconds(2);
                    } else if (now > stopAt) {
                        break;
                    }
                } else if (!acked_ && now - start > std::chrono::milliseconds(kConnectTimeoutMs)) {
                    rc = MOSQ_ERR_CONN_LOST;
                    error = ETIMEDOUT;
                    break;
                }
            }
        }
        // Neither end is posted as a failure: close() asked for the one, and onConnect has queued
        // credentialsRefused for the other.
        if (stopping_ || refused_) {
            break;
        }
        if (rc == MOSQ_ERR_CONN_LOST && error == ETIMEDOUT) {
            post(QStringLiteral("no answer to the connect within %1 s")
                     .arg(kConnectTimeoutMs / 1000));
        } else {
            post(wasUp ? QStringLiteral("connection lost (%1)").arg(rcText(rc, error))
                       : rcText(rc, error));
        }
        // A session that was up starts the waits afresh: after tries that waited 1, 2 and 4 s, its
        // loss is followed by a wait of 1 s, not 5.
        if (wasUp) {
            retryMs = 1000;
        }
        waitBeforeTry(retryMs);
        retryMs = std::min(retryMs * 2, kLongestRetryMs);
    }
}

void Connection::waitBeforeTry(int ms) {
    std::unique_lock lock(mutex_);
    // The predicate is tested before sleeping, so a stop set earlier ends the wait at once, and a
    // spurious wake-up does not shorten it.
    wake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

void Connection::post(const QString& detail) {
    // With `this` as the context, a call still queued when the object is destroyed is dropped.
    QMetaObject::invokeMethod(
        this,
        [this, detail] {
            up_ = false;
            emit failed(detail);
        },
        Qt::QueuedConnection);
}

void Connection::onConnect(mosquitto* m, void* self, int rc) {
    auto* c = static_cast<Connection*>(self);
    if (rc == 0) {
        c->acked_ = true;
        const QByteArray topic = c->subscription_.toUtf8();
        // Repeated on each CONNACK, because a clean session keeps no subscriptions across a
        // reconnect.
        mosquitto_subscribe(m, nullptr, topic.constData(), 1);
        QMetaObject::invokeMethod(
            c,
            [c] {
                c->up_ = true;
                emit c->connected();
            },
            Qt::QueuedConnection);
        return;
    }
    // MQTT 3.1.1: 4 a bad user name or password, 5 not authorised.
    if (rc == 4 || rc == 5) {
        c->refused_ = true;
        QMetaObject::invokeMethod(
            c,
            [c, rc] {
                c->up_ = false;
                emit c->credentialsRefused(rc);
            },
            Qt::QueuedConnection);
        return;
    }
    c->post(QStringLiteral("the broker refused the connection: %1")
                .arg(QString::fromUtf8(mosquitto_connack_string(rc))));
}

void Connection::onMessage(mosquitto*, void* self, const mosquitto_message* message) {
    auto* c = static_cast<Connection*>(self);
    const QString topic = QString::fromUtf8(message->topic);
    // The library frees the message after the callback, so the lambda carries copies.
    const QByteArray payload(static_cast<const char*>(message->payload), message->payloadlen);
    const bool retained = message->retain;
    QMetaObject::invokeMethod(
        c, [c, topic, payload, retained] { emit c->messageArrived(topic, payload, retained); },
        Qt::QueuedConnection);
}

bool Connection::publish(const QString& topic, const QByteArray& payload, int qos, bool retain) {
    if (!up_ || !m_) {
        return false;
    }
    const QByteArray t = topic.toUtf8();
    // True means that the library took the message, not that the broker has it.
    return mosquitto_publish(m_, nullptr, t.constData(), int(payload.size()), payload.constData(),
                             qos, retain) == MOSQ_ERR_SUCCESS;
}

void Connection::close(const QString& topic, const QByteArray& last) {
    if (!thread_.joinable()) {
        return;
    }
    // Comes before up_ is cleared, since publish() refuses without it.
    if (up_ && !topic.isEmpty()) {
        publish(topic, last, 1, true);
    }
    up_ = false;
    {
        // Without the mutex the flag could change between waitBeforeTry's test and its sleep, and
        // the notification would be missed.
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    // Follows the stop flag, so that run() takes the loop's end as wanted and does not reconnect.
    mosquitto_disconnect(m_);
    thread_.join();
}

} // namespace bridge
