#include "link/tcpdevice.h"

#include "link/replyspells.h"

#include <algorithm>

#ifdef Q_OS_UNIX
#include <sys/ioctl.h>
#endif

namespace serial {
namespace {

// Whole replies in a row no sooner than the line's time before the peer is slept through.
constexpr int kPacedRepliesToSleep = 3;
// A peer's clock may run this many percent fast.
constexpr qint64 kClockTolerancePercent = 3;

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

TcpDevice::TcpDevice(QObject* parent) : SerialDevice(parent) {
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
    connect(&quiet_, &MicroTimer::timeout, this, &TcpDevice::onQuietTimer);
}

TcpDevice::~TcpDevice() {
    // A socket destroyed while connected says it was disconnected: nobody is left to hear it.
    socket_.disconnect(this);
    socket_.abort();
}

bool TcpDevice::open(const QString& target, const LineSettings& settings) {
    close();
    characterNs_ = spells::characterNs(settings);
    errorKind_ = ErrorKind::None;
    error_.clear();
    const auto endpoint = parseTcpTarget(target);
    if (!endpoint) {
        errorKind_ = ErrorKind::BadEndpoint;
        error_ = QStringLiteral("%1: not tcp://HOST:PORT").arg(target);
        return false;
    }
    endpoint_ = *endpoint;
    opening_ = true;
    connectTimer_.start();
    // Resolves the name on a thread of its own and connects without blocking.
    socket_.connectToHost(endpoint_.host, endpoint_.port);
    return false;
}

void TcpDevice::close() {
    forgetPeer();
    connectTimer_.stop();
    opening_ = false;
    open_ = false;
    if (socket_.state() != QAbstractSocket::UnconnectedState) {
        socket_.abort();
    }
}

void TcpDevice::forgetPeer() {
    quiet_.stop();
    if (readNotifier_) {
        readNotifier_->setEnabled(true);
    }
    readNotifier_.clear();
    awaited_ = 0;
    expected_ = 0;
    writtenCharacters_ = 0;
    readSinceWrite_ = 0;
    replyAtWrite_ = 0;
    judged_ = true;
    pacedReplies_ = 0;
    restSpell_ = false;
    thereAtLastLook_ = 0;
}

void TcpDevice::write(const QByteArray& bytes) {
    if (!open_) {
        return;
    }
    sinceWrite_.start();
    socket_.write(bytes);
    // To the kernel now, not on the event loop's next pass.
    socket_.flush();
    writtenCharacters_ = bytes.size();
    readSinceWrite_ = 0;
    replyAtWrite_ = std::max(awaited_, expected_);
    judged_ = characterNs_ <= 0 || replyAtWrite_ <= 0;
    restSpell_ = false;
    thereAtLastLook_ = 0;
    // Behind a peer that keeps to a serial line's time no reply can be complete before the frame
    // and the reply have crossed that line: stop listening until all but the last few characters
    // could be there, as on a serial line. Read promptly or not, the kernel acknowledges each
    // segment as it comes, so the peer's sending is not held up.
    const qint64 quietUs = spells::firstSpellUs(characterNs_, bytes.size(), replyAtWrite_);
    if (readNotifier_ && pacedReplies_ >= kPacedRepliesToSleep && awaited_ > 0 &&
        quietUs >= spells::kShortestQuietUs) {
        readNotifier_->setEnabled(false);
        quiet_.start(quietUs);
    }
}

void TcpDevice::onQuietTimer() {
    if (!readNotifier_ || !open_) {
        return;
    }
    int waiting = 0;
#ifdef Q_OS_UNIX
    if (::ioctl(static_cast<int>(socket_.socketDescriptor()), FIONREAD, &waiting) != 0) {
        waiting = 0;
    }
#endif
    const qint64 there = waiting + socket_.bytesAvailable();
    const qint64 reply = replyAtWrite_;
    if (!restSpell_ && there >= reply) {
        // All of it there before a paced peer could have sent it: the peer is faster than the
        // line after all (or the rate given is not its line's), and is listened to from now on.
        pacedReplies_ = 0;
        judged_ = true;
    }
    // The last character comes in a segment of its own, which wakes a listener the moment it is
    // in: the spell ends a character before the reply's end, not up to one after it.
    if (const auto rest = spells::restSpellUs(characterNs_, reply - 1, there, thereAtLastLook_);
        rest && pacedReplies_ > 0) {
        restSpell_ = true;
        thereAtLastLook_ = there;
        quiet_.start(*rest);
        return;
    }
    readNotifier_->setEnabled(true);
}

void TcpDevice::setWakeThreshold(int characters) {
    awaited_ = characters;
    // A new count means a new wait or its rest: listen, whatever spell was on.
    if (readNotifier_ && !readNotifier_->isEnabled()) {
        quiet_.stop();
        readNotifier_->setEnabled(true);
    }
}

QByteArray TcpDevice::readAll() {
    // What the socket holds, in an array of that size (readAll() sizes one for a whole chunk).
    QByteArray bytes = socket_.read(socket_.bytesAvailable());
    readSinceWrite_ += bytes.size();
    if (!judged_ && readSinceWrite_ >= replyAtWrite_) {
        noteWholeReply();
    }
    return bytes;
}

void TcpDevice::noteWholeReply() {
    judged_ = true;
    if (quiet_.isActive() || restSpell_) {
        return; // read at a spell's end: it shows no more than that the reply was there by then
    }
    const qint64 lineNs = (writtenCharacters_ + replyAtWrite_) * characterNs_;
    const bool paced = sinceWrite_.nsecsElapsed() * 100 >= lineNs * (100 - kClockTolerancePercent);
    pacedReplies_ = paced ? std::min(pacedReplies_ + 1, kPacedRepliesToSleep) : 0;
}

void TcpDevice::discardInput() {
    if (open_ && socket_.bytesAvailable() > 0) {
        socket_.skip(socket_.bytesAvailable());
    }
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
    // The socket listens through a read notifier of its connection; without it, no quiet spells.
    forgetPeer();
    for (auto* n : socket_.findChildren<QSocketNotifier*>()) {
        if (n->type() == QSocketNotifier::Read && n->socket() == socket_.socketDescriptor()) {
            readNotifier_ = n;
        }
    }
    emit opened();
}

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
        failOpen(ErrorKind::ConnectTimeout, QStringLiteral("%1: no answer to the connect in %2 s")
                                                .arg(endpoint_.text())
                                                .arg(connectTimer_.interval() / 1000.0));
    }
}

void TcpDevice::failOpenLine(const QString& text) {
    // The connection that was open is gone: once per open.
    forgetPeer();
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

void TcpDevice::onDisconnected() {
    if (open_) {
        errorKind_ = ErrorKind::ClosedByPeer;
        failOpenLine(
            QStringLiteral("%1: the connection was closed by the peer").arg(endpoint_.text()));
    }
}

} // namespace serial
