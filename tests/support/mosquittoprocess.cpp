/*
 * Runs a private mosquitto broker as a child process and talks to it through mosquitto's
 * command-line clients. The constructor picks a port and writes the password and configuration
 * files that go with it; start() launches the broker on them, and can do so again after stop(), as
 * port and files stay the same. A Subscription keeps a mosquitto_sub running and turns its output
 * into a growing list of messages. That output is taken in only while messages() or waitFor() is
 * called.
 */
#include "support/mosquittoprocess.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>

#include <unistd.h>

namespace mqtt {

namespace {

constexpr int kStartMs = 10000;

// Given a list of directories, findExecutable() searches those alone and not PATH. The result is
// empty if none has the program, which missingPrograms() relies on.
QString program(const char* name) {
    return QStandardPaths::findExecutable(QString::fromLatin1(name),
                                          {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                           QStringLiteral("/sbin"), QStringLiteral("/bin")});
}

// Port 0 lets the system choose. The server closes on return, which leaves the port for mosquitto
// to bind; 0 as the result makes start() return false.
int freePort() {
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return server.serverPort();
}

} // namespace

QStringList MosquittoProcess::missingPrograms() {
    QStringList missing;
    for (const char* name : {"mosquitto", "mosquitto_passwd", "mosquitto_sub", "mosquitto_pub"}) {
        if (program(name).isEmpty()) {
            missing << QString::fromLatin1(name);
        }
    }
    return missing;
}

MosquittoProcess::MosquittoProcess(QString user, QString password)
    : user_(std::move(user)), password_(std::move(password)), port_(freePort()) {
    // The broker logs to stderr, so the channels are merged for readAll() in start() to pick up
    // that log.
    process_.setProcessChannelMode(QProcess::MergedChannels);
    const QString passwords = dir_.filePath(QStringLiteral("passwords"));
    // -c creates the file and -b takes the password from the arguments instead of prompting for
    // it.
    const int made =
        QProcess::execute(program("mosquitto_passwd"), {QStringLiteral("-c"), QStringLiteral("-b"),
                                                        passwords, user_, password_});
    if (made != 0) {
        error_ = QStringLiteral("mosquitto_passwd failed");
    }
    QFile conf(dir_.filePath(QStringLiteral("mosquitto.conf")));
    if (conf.open(QIODevice::WriteOnly)) {
        conf.write(QStringLiteral("listener %1 127.0.0.1\nallow_anonymous false\npassword_file "
                                  "%2\npersistence false\nlog_dest stderr\n")
                       .arg(port_)
                       .arg(passwords)
                       .toUtf8());
        // Started by root, mosquitto becomes the user "mosquitto", who may not read this
        // directory; it stays who started it.
        if (::geteuid() == 0) {
            conf.write("user root\n");
        }
    }
}

MosquittoProcess::~MosquittoProcess() {
    stop();
}

bool MosquittoProcess::start() {
    if (!error_.isEmpty() || port_ == 0) {
        return false;
    }
    process_.start(program("mosquitto"),
                   {QStringLiteral("-c"), dir_.filePath(QStringLiteral("mosquitto.conf"))});
    if (!process_.waitForStarted(kStartMs)) {
        error_ = QStringLiteral("mosquitto: ") + process_.errorString();
        return false;
    }
    // A started process may not be listening yet, so connections are tried until one succeeds, for
    // 10 s at most.
    QDeadlineTimer deadline(kStartMs);
    while (!deadline.hasExpired() && isRunning()) {
        QTcpSocket probe;
        probe.connectToHost(QHostAddress::LocalHost, quint16(port_));
        if (probe.waitForConnected(200)) {
            return true;
        }
        QThread::msleep(20);
    }
    error_ = QStringLiteral("mosquitto did not listen on %1: %2")
                 .arg(port_)
                 .arg(QString::fromUtf8(process_.readAll()));
    return false;
}

void MosquittoProcess::stop() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    // Waiting for the exit frees the port before a later start() needs it.
    process_.terminate();
    if (!process_.waitForFinished(5000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

QString MosquittoProcess::url(const QString& prefix) const {
    return QStringLiteral("mqtt://%1@127.0.0.1:%2/%3").arg(user_).arg(port_).arg(prefix);
}

// Blocks until mosquitto_pub exits. The payload travels as a program argument, so it must be UTF-8
// text without NUL bytes.
bool MosquittoProcess::publish(const QString& topic, const QByteArray& payload, bool retain) const {
    QStringList args{QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                     QStringLiteral("-p"), QString::number(port_),
                     QStringLiteral("-u"), user_,
                     QStringLiteral("-P"), password_,
                     QStringLiteral("-q"), QStringLiteral("1"),
                     QStringLiteral("-t"), topic,
                     QStringLiteral("-m"), QString::fromUtf8(payload)};
    if (retain) {
        args << QStringLiteral("-r");
    }
    return QProcess::execute(program("mosquitto_pub"), args) == 0;
}

Subscription::Subscription(const MosquittoProcess& broker, const QString& filter) {
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(program("mosquitto_sub"),
                   {QStringLiteral("-h"), QStringLiteral("127.0.0.1"), QStringLiteral("-p"),
                    QString::number(broker.port()), QStringLiteral("-u"), broker.user(),
                    QStringLiteral("-P"), broker.password(), QStringLiteral("-q"),
                    QStringLiteral("1"), QStringLiteral("-F"), QStringLiteral("%r %t %p"),
                    QStringLiteral("-t"), filter});
    // This waits for the process, not for the broker to accept the subscription.
    process_.waitForStarted(kStartMs);
}

Subscription::~Subscription() {
    process_.terminate();
    if (!process_.waitForFinished(3000)) {
        process_.kill();
        process_.waitForFinished();
    }
}

// An unfinished line stays in pending_ for the next call. "1 a/b 21.5" has spaces at 1 and 5,
// giving retained, "a/b" and "21.5"; later spaces belong to the payload, which must hold no
// newline.
void Subscription::read() {
    pending_ += process_.readAllStandardOutput();
    for (qsizetype end = pending_.indexOf('\n'); end >= 0; end = pending_.indexOf('\n')) {
        const QByteArray line = pending_.first(end);
        pending_.remove(0, end + 1);
        const qsizetype a = line.indexOf(' ');
        const qsizetype b = a < 0 ? -1 : line.indexOf(' ', a + 1);
        if (b < 0) {
            continue;
        }
        messages_.append({line.first(a) == "1", QString::fromUtf8(line.sliced(a + 1, b - a - 1)),
                          line.sliced(b + 1)});
    }
}

const QList<Message>& Subscription::messages() {
    read();
    return messages_;
}

// Tests each message once, in order of arrival. Passing an earlier messages().size() as `from`
// skips what had come by then.
std::optional<Message> Subscription::waitFor(const std::function<bool(const Message&)>& fits,
                                             int timeoutMs, qsizetype from) {
    QDeadlineTimer deadline(timeoutMs);
    qsizetype seen = from;
    for (;;) {
        read();
        for (; seen < messages_.size(); ++seen) {
            if (fits(messages_[seen])) {
                return messages_[seen];
            }
        }
        if (deadline.hasExpired() || !isRunning()) {
            return std::nullopt;
        }
        // Waits in slices of 1 to 100 ms: with 40 ms left it waits up to 40, with 5000 left up to
        // 100.
        process_.waitForReadyRead(int(qBound(qint64(1), deadline.remainingTime(), qint64(100))));
    }
}

// The topic must match exactly, without wildcards. An empty payload given matches only empty
// messages, while nullopt matches any.
std::optional<Message> Subscription::waitFor(const QString& topic,
                                             const std::optional<QByteArray>& payload,
                                             int timeoutMs, qsizetype from) {
    return waitFor(
        [&](const Message& m) { return m.topic == topic && (!payload || m.payload == *payload); },
        timeoutMs, from);
}

} // namespace mqtt
