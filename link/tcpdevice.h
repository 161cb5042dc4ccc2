#pragma once

#include "link/endpoint.h"
#include "link/linedevice.h"

#include <QTcpSocket>
#include <QTimer>

namespace linklayer {

// A TCP connection to a serial device server or an Ethernet communication unit, opened by its
// target "tcp://HOST:PORT". Name resolution and the connect run on the event loop: open() returns
// at once with isOpening(), then opened() or openFailed() follows; a connect with no answer
// within the connect timeout fails. The line settings are the far end's business.
class TcpDevice final : public LineDevice {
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
    QByteArray readAll() override { return socket_.read(socket_.bytesAvailable()); }
    // What the socket holds is dropped; what was written has gone to the network already.
    QByteArray discardInput() override;
    void discardOutput() override {}

    // For tests: a shorter connect timeout.
    void setConnectTimeout(int ms) { connectTimer_.setInterval(ms); }

private:
    void onConnected();
    void onError(QAbstractSocket::SocketError error);
    void onDisconnected();
    void onConnectTimeout();
    void failOpen(ErrorKind kind, const QString& text);
    void failOpenLine(const QString& text);

    QTcpSocket socket_;
    QTimer connectTimer_;
    TcpEndpoint endpoint_;
    bool opening_ = false;
    bool open_ = false;
    ErrorKind errorKind_ = ErrorKind::None;
    QString error_;
};

} // namespace linklayer
