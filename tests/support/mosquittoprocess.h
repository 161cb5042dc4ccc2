#pragma once
// Debian's mosquitto for a test or a measurement: on 127.0.0.1 at a free port, with a password
// file made by mosquitto_passwd, in a scratch directory of its own, never the system's broker.
// It can be stopped and started again on the same port. A Subscription is mosquitto_sub on it,
// each message read as "retained topic payload".

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <optional>

namespace mqtt {

struct Message {
    bool retained = false;
    QString topic;
    QByteArray payload;
};

class MosquittoProcess {
public:
    // The programs of mosquitto and mosquitto-clients not on PATH; empty when all are there.
    static QStringList missingPrograms();

    // Picks the port and writes the password file; start() starts it.
    explicit MosquittoProcess(QString user = QStringLiteral("line"),
                              QString password = QStringLiteral("secret"));
    ~MosquittoProcess();
    MosquittoProcess(const MosquittoProcess&) = delete;
    MosquittoProcess& operator=(const MosquittoProcess&) = delete;

    // Starts it and waits until it takes connections; false with errorString().
    bool start();
    // SIGTERM, and waits.
    void stop();
    bool isRunning() const { return process_.state() == QProcess::Running; }
    qint64 processId() const { return process_.processId(); }
    QString errorString() const { return error_; }

    int port() const { return port_; }
    const QString& user() const { return user_; }
    const QString& password() const { return password_; }
    // mqtt://USER@127.0.0.1:PORT/PREFIX: the password goes by FP0_MQTT_PASSWORD.
    QString url(const QString& prefix) const;

    // mosquitto_pub, QoS 1; true when it published.
    bool publish(const QString& topic, const QByteArray& payload, bool retain = false) const;

private:
    QTemporaryDir dir_;
    QProcess process_;
    QString user_;
    QString password_;
    QString error_;
    int port_ = 0;
};

class Subscription {
public:
    Subscription(const MosquittoProcess& broker, const QString& filter);
    ~Subscription();
    bool isRunning() const { return process_.state() == QProcess::Running; }

    // Every message so far.
    const QList<Message>& messages();
    // The first message since `from` (an index into messages()) that `fits`, waiting for it.
    std::optional<Message> waitFor(const std::function<bool(const Message&)>& fits,
                                   int timeoutMs = 10000, qsizetype from = 0);
    // The first on `topic` (with `payload`, if given).
    std::optional<Message> waitFor(const QString& topic,
                                   const std::optional<QByteArray>& payload = std::nullopt,
                                   int timeoutMs = 10000, qsizetype from = 0);

private:
    void read();
    QProcess process_;
    QByteArray pending_;
    QList<Message> messages_;
};

} // namespace mqtt
