/*
 * Carries a line's bytes over a TCP socket, steered by the socket's signals and two flags:
 * opening_ while a connect runs, open_ once it has succeeded. The flags decide what a signal
 * means: an error during the connect ends in openFailed(), one on an open connection in failed(),
 * and with both flags down it is ignored. That is why close() and the two failure helpers clear
 * their flag first and abort the socket after: what abort() signals then reports nothing a second
 * time.
 */
#include "link/tcpdevice.h"

namespace linklayer {
namespace {

// Serves errors on an open connection too, not just failed connects.
ErrorKind connectFailureKind(QAbstractSocket::SocketError error) {
    switch (error) {
    case QAbstractSocket::ConnectionRefusedError:
        return ErrorKind::ConnectionRefused;
    case QAbstractSocket::HostNotFoundError:
        return ErrorKind::HostNotFound;
    case QAbstractSocket::NetworkError:
        return ErrorKind::NetworkUnreachable;
    case QAbstractSocket::SocketTimeoutError:
        return ErrorKind::ConnectTimeout;
    case QAbstractSocket::RemoteHostClosedError:
        return ErrorKind::ClosedByPeer;
    case QAbstractSocket::SocketAccessError:
        return ErrorKind::PermissionDenied;
    default:
        return ErrorKind::Other;
    }
}

} // namespace

TcpDevice::TcpDevice(QObject* parent) : LineDevice(parent) {
    connectTimer_.setSingleShot(true);
    connectTimer_.setInterval(kConnectTimeoutMs);
    connect(&connectTimer_, &QTimer::timeout, this, &TcpDevice::onConnectTimeout);
    connect(&socket_, &QTcpSocket::connected, this, &TcpDevice::onConnected);
    connect(&socket_, &QTcpSocket::errorOccurred, this, &TcpDevice::onError);
    connect(&socket_, &QTcpSocket::disconnected, this, &TcpDevice::onDisconnected);
    connect(&socket_, &QTcpSocket::readyRead, this, [this] {
        if (open_) {
            emit readyRead();
        }
    });
}

TcpDevice::~TcpDevice() {
    // A socket destroyed while connected says it was disconnected: nobody is left to hear it.
    socket_.disconnect(this);
    socket_.abort();
}

// Returns false even when the connect has started. isOpening() tells that from a bad target, which
// raises no signal and leaves its reason in errorKind() and errorString().
bool TcpDevice::open(const QString& target, const LineSettings& settings) {
    Q_UNUSED(settings)
    close();
    errorKind_ = ErrorKind::None;
    error_.clear();
    const auto endpoint = parseTcpTarget(target);
    if (!endpoint) {
        errorKind_ = ErrorKind::BadEndpoint;
        error_ = QStringLiteral("%1: not tcp://HOST:PORT").arg(target);
        return false;
    }
    endpoint_ = *endpoint;
    // Set before connectToHost(), so that an error signalled from within that call already counts
    // as a failed open.
    opening_ = true;
    connectTimer_.start();
    // Resolves the name on a thread of its own and connects without blocking.
    socket_.connectToHost(endpoint_.host, endpoint_.port);
    return false;
}

void TcpDevice::close() {
    connectTimer_.stop();
    opening_ = false;
    open_ = false;
    if (socket_.state() != QAbstractSocket::UnconnectedState) {
        socket_.abort();
    }
}

void TcpDevice::write(const QByteArray& bytes) {
    if (!open_) {
        return;
    }
    socket_.write(bytes);
    // To the kernel now, not on the event loop's next pass.
    socket_.flush();
}

QByteArray TcpDevice::discardInput() {
    if (open_ && socket_.bytesAvailable() > 0) {
        return socket_.read(socket_.bytesAvailable());
    }
    return {};
}

void TcpDevice::onConnected() {
    if (!opening_) {
        return;
    }
    connectTimer_.stop();
    opening_ = false;
    open_ = true;
    // One frame outstanding and a reply awaited: nothing to gain by holding small writes back.
    socket_.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    emit opened();
}

// The reason is stored before openFailed() goes out, so a listener can read it there. The signal
// comes last, so a listener may also call open() again without its new state being overwritten
// here.
void TcpDevice::failOpen(ErrorKind kind, const QString& text) {
    connectTimer_.stop();
    opening_ = false;
    errorKind_ = kind;
    error_ = text;
    socket_.abort();
    emit openFailed();
}

void TcpDevice::onConnectTimeout() {
    if (opening_) {
        // The interval is divided as a double: 3000 ms reads "3 s", 250 ms "0.25 s".
        failOpen(ErrorKind::ConnectTimeout, QStringLiteral("%1: no answer to the connect in %2 s")
                                                .arg(endpoint_.text())
                                                .arg(connectTimer_.interval() / 1000.0));
    }
}

// Takes only the text: the caller sets errorKind_ beforehand, so that both are in place when
// failed() is emitted.
void TcpDevice::failOpenLine(const QString& text) {
    // The connection that was open is gone: once per open.
    open_ = false;
    error_ = text;
    socket_.abort();
    emit failed(text);
}

void TcpDevice::onError(QAbstractSocket::SocketError error) {
    if (opening_) {
        failOpen(connectFailureKind(error), socket_.errorString());
    } else if (open_) {
        errorKind_ = connectFailureKind(error);
        failOpenLine(socket_.errorString());
    }
}

// When the peer closes, QTcpSocket signals RemoteHostClosedError before disconnected(), and
// onError() has cleared open_ by then. This reports only a disconnect that came without an error.
void TcpDevice::onDisconnected() {
    if (open_) {
        errorKind_ = ErrorKind::ClosedByPeer;
        failOpenLine(
            QStringLiteral("%1: the connection was closed by the peer").arg(endpoint_.text()));
    }
}

} // namespace linklayer
