#pragma once

#include "link/endpoint.h"
#include "link/microtimer.h"
#include "link/serialdevice.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpSocket>
#include <QTimer>

namespace serial {

// A TCP connection to a serial device server or an Ethernet communication unit, opened by its
// target "tcp://HOST:PORT". Name resolution and the connect run on the event loop: open() returns
// at once with isOpening(), then opened() or openFailed() follows; a connect with no answer
// within the connect timeout fails. The line settings are the far end's business, but their rate
// tells a peer that keeps to a serial line's time (a device server at that rate), whose replies
// the device then sleeps through as the serial device does: each character of a reply may come
// in a segment of its own, and each would wake the reader.
class TcpDevice final : public SerialDevice {
    Q_OBJECT
public:
    explicit TcpDevice(QObject* parent = nullptr);
    ~TcpDevice() override;

    static constexpr int kConnectTimeoutMs = 3000;

    bool open(const QString& target, const LineSettings& settings) override;
    bool isOpening() const override { return opening_; }
    void close() override;
    bool isOpen() const override { return open_; }
    QString errorString() const override { return error_; }
    ErrorKind errorKind() const override { return errorKind_; }
    void write(const QByteArray& bytes) override;
    // What the socket holds, in an array of that size (readAll() sizes one for a whole chunk).
    QByteArray readAll() override;
    // What the socket holds is dropped; what was written has gone to the network already.
    void discardInput() override;
    void discardOutput() override {}
    void setWakeThreshold(int characters) override;
    void setExpectedCharacters(int characters) override { expected_ = characters; }
    // Whether readiness of the socket is heard now (it is not during a quiet spell).
    bool isListening() const { return readNotifier_ ? readNotifier_->isEnabled() : open_; }

    // For tests: a shorter connect timeout.
    void setConnectTimeout(int ms) { connectTimer_.setInterval(ms); }

private:
    void onConnected();
    void onError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void onConnectTimeout();
    void failOpen(ErrorKind kind, const QString& text);
    void failOpenLine(const QString& text);
    void forgetPeer();
    void onQuietTimer();
    // The characters of a whole reply are in since the last write: note how soon.
    void noteWholeReply();

    QTcpSocket socket_;
    QTimer connectTimer_;
    TcpEndpoint endpoint_;
    bool opening_ = false;
    bool open_ = false;
    ErrorKind errorKind_ = ErrorKind::None;
    QString error_;

    // The rate of the serial line behind the peer, if it has one.
    qint64 characterNs_ = 0;
    int awaited_ = 0;  // characters the reader waits for (the last wake threshold)
    int expected_ = 0; // of the answer to the next frame written
    // The socket's own read notifier, switched off during a quiet spell.
    QPointer<QSocketNotifier> readNotifier_;
    MicroTimer quiet_;
    QElapsedTimer sinceWrite_;
    qint64 writtenCharacters_ = 0;
    qint64 readSinceWrite_ = 0;
    qint64 replyAtWrite_ = 0; // the reply's whole length, as awaited when the frame went out
    bool judged_ = false;     // this frame's reply has shown the peer's pace, or cannot
    // Whole replies in a row that came no sooner than the line could carry them: from a few on
    // the peer is slept through. A peer that answers at once (an Ethernet unit) never is.
    int pacedReplies_ = 0;
    bool restSpell_ = false;
    qint64 thereAtLastLook_ = 0;
};

} // namespace serial
