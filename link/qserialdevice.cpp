#include "link/qserialdevice.h"

#include <algorithm>
#include <utility>

#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>
#endif

namespace linklayer {
namespace {
// Reads that found nothing on a port seen readable, in a row, before the port counts as failed.
constexpr int kEmptyReadsAllowed = 3;

qint64 CharacterNs(const LineSettings& s) {
    const int stop = s.stopBits == QSerialPort::OneStop ? 1 : 2;
    const int parity = s.parity == QSerialPort::NoParity ? 0 : 1;
    const int bits = 1 + int(s.dataBits) + parity + stop;
    return s.baudRate > 0 ? qint64(bits) * 1'000'000'000 / s.baudRate : 0;
}

} // namespace

QSerialDevice::QSerialDevice(QObject* parent) : LineDevice(parent) {
    connect(&port_, &QSerialPort::readyRead, this, &QSerialDevice::onPortReadyRead);
    connect(&port_, &QSerialPort::errorOccurred, this, &QSerialDevice::onError);
    connect(&quiet_, &MicroTimer::timeout, this, &QSerialDevice::onQuietTimer);
}

bool QSerialDevice::open(const QString& path, const LineSettings& settings) {
    port_.setPortName(path);
    port_.setBaudRate(settings.baudRate);
    port_.setParity(settings.parity);
    port_.setDataBits(settings.dataBits);
    port_.setStopBits(settings.stopBits);
    port_.setFlowControl(QSerialPort::NoFlowControl);
    failedOnce_ = false;
    forget();
    timing_ = ReplyTiming(CharacterNs(settings));
    errorKind_ = ErrorKind::None;
    holder_ = {};
    if (port_.open(QIODevice::ReadWrite)) {
        findReadNotifier();
        return true;
    }
    // A pty has no parity: the kernel drops the flag, and the C library then reports the
    // settings as refused if nothing else changes, which is the case once an earlier client
    // left the pty set up without closing it (it was killed). Open it with what it can do.
    if (settings.parity != QSerialPort::NoParity &&
        QFileInfo(path).canonicalFilePath().startsWith(QLatin1String("/dev/pts/"))) {
        port_.setParity(QSerialPort::NoParity);
        if (port_.open(QIODevice::ReadWrite)) {
            findReadNotifier();
            return true;
        }
    }
    errorKind_ = failureKind(port_.error(), path, holder_);
    return false;
}

void QSerialDevice::findReadNotifier() {
    // The port listens through a read notifier of its own, its child; the one of an earlier
    // open may still wait for deletion, switched off. Without it, no quiet spells.
    for (auto* n : port_.findChildren<QSocketNotifier*>(Qt::FindDirectChildrenOnly)) {
        if (n->type() == QSocketNotifier::Read && n->isEnabled() && n->socket() == port_.handle()) {
            readNotifier_ = n;
        }
    }
}

void QSerialDevice::forget() {
    quiet_.stop();
    readNotifier_.clear();
    timing_ = ReplyTiming();
    emptyReads_ = 0;
    readAtSpellEnd_.clear();
    vmin_ = 0;
    wantedVmin_ = 1;
    driverVmin_.forget();
}

void QSerialDevice::close() {
    forget();
    if (port_.isOpen()) {
        port_.close();
    }
}

void QSerialDevice::write(const QByteArray& bytes) {
    if (!port_.isOpen()) {
        return;
    }
    // The clock starts before the write: a thread held up after it would otherwise take what the
    // peer sent meanwhile for bytes that came too soon. Started early, it only judges more mildly.
    sinceWrite_.start();
    qsizetype written = 0;
#ifdef Q_OS_UNIX
    // Straight to the driver when nothing of an earlier write waits in the port: the port's own
    // write switches its write notifier on, and the loop's next pass then wakes only to find it
    // all written. What the driver does not take goes the port's way, errors included.
    if (port_.bytesToWrite() == 0) {
        const ssize_t n = ::write(static_cast<int>(port_.handle()), bytes.constData(),
                                  static_cast<size_t>(bytes.size()));
        written = std::max<qsizetype>(0, n);
    }
#endif
    if (written < bytes.size()) {
        port_.write(bytes.constData() + written, bytes.size() - written);
        // Hand the frame to the driver now rather than on the event loop's next pass, which
        // repaints first: the line time starts only once the first character is out.
        port_.flush();
    }
    // The driver wakes a listener at every character that comes in, even while VMIN holds
    // readiness back: stop listening while no reply can be complete.
    const qint64 quietUs = timing_.frameWritten(bytes.size(), readNotifier_ != nullptr);
    if (quietUs > 0) {
        readNotifier_->setEnabled(false);
        quiet_.start(quietUs);
    } else {
        applyVmin(); // listened to throughout
    }
}

void QSerialDevice::onPortReadyRead() {
    emit readyRead();
    // What was read may have set the wait for the rest of a reply; with no quiet spell begun
    // meanwhile (a frame sent), the driver is listened to now.
    if (isListening()) {
        applyVmin();
    }
}

void QSerialDevice::onQuietTimer() {
    if (!timing_.frameEndLookDue()) {
        endQuiet();
        return;
    }
    lookAtFrameEnd();
    quiet_.start(timing_.firstSpellLeftUs(sinceWrite_.nsecsElapsed()));
}

void QSerialDevice::lookAtFrameEnd() {
#ifdef Q_OS_UNIX
    int waiting = 0;
    if (!port_.isOpen() || ::ioctl(static_cast<int>(port_.handle()), FIONREAD, &waiting) != 0) {
        return;
    }
    timing_.lookAtFrameEnd(sinceWrite_.nsecsElapsed(), waiting);
#endif
}

QByteArray QSerialDevice::readAll() {
    // What the port holds, in an array of that size: readAll() sizes one for a whole buffer
    // chunk, and at every reply the heap grows for it and is trimmed again.
    QByteArray bytes = port_.read(port_.bytesAvailable());
    if (bytes.isEmpty()) {
        bytes.swap(readAtSpellEnd_);
    } else {
        bytes += std::exchange(readAtSpellEnd_, {});
    }
    if (!bytes.isEmpty()) {
        emptyReads_ = 0;
    }
    timing_.noteEarlyCharacters(bytes.size(),
                                sinceWrite_.isValid() ? sinceWrite_.nsecsElapsed() : 0);
    return bytes;
}

void QSerialDevice::endQuiet() {
    if (!readNotifier_ || !port_.isOpen()) {
        return;
    }
#ifdef Q_OS_UNIX
    int waiting = 0;
    if (timing_.awaited() > 0 &&
        ::ioctl(static_cast<int>(port_.handle()), FIONREAD, &waiting) == 0) {
        // The reply may hardly have begun: sleep through the rest of it where that pays.
        const qint64 there = waiting + port_.bytesAvailable();
        const qint64 restUs = timing_.restSpellUs(there);
        if (restUs > 0) {
            quiet_.start(restUs);
            return;
        }
        // VMIN rises to what the wait needs unless that is there already: the port is then
        // readable whatever VMIN says, and what waits is read now.
        if (there < wantedVmin_) {
            applyVmin();
        } else if (waiting > 0 && readAtSpellEnd_.isEmpty()) {
            readAtSpellEnd_.resize(waiting);
            const ssize_t n = ::read(static_cast<int>(port_.handle()), readAtSpellEnd_.data(),
                                     static_cast<size_t>(waiting));
            readAtSpellEnd_.resize(std::max<qsizetype>(0, n)); // an error: the port's read sees it
            readNotifier_->setEnabled(true);
            if (!readAtSpellEnd_.isEmpty()) {
                onPortReadyRead();
            }
            return;
        }
    } else {
        applyVmin();
    }
#endif
    readNotifier_->setEnabled(true);
}

QByteArray QSerialDevice::discardInput() {
    const QByteArray dropped = dropInput();
    if (!dropped.isEmpty()) {
        timing_.noteStray(); // the line held what no reply was awaited for
    }
    return dropped;
}

QByteArray QSerialDevice::dropInput() {
    if (!port_.isOpen()) {
        return {};
    }
#ifdef Q_OS_UNIX
    // Only when there is something to drop, here or in the driver: clearing frees the port's read
    // buffer, which the next reply allocates again. What the driver holds is read rather than
    // flushed (the port is non-blocking), so that the caller can look at it.
    const int fd = static_cast<int>(port_.handle());
    int waiting = 0;
    const bool known = ::ioctl(fd, FIONREAD, &waiting) == 0;
    QByteArray dropped = std::exchange(readAtSpellEnd_, {});
    if (port_.bytesAvailable() == 0 && known && waiting == 0) {
        return dropped;
    }
    dropped.prepend(port_.read(port_.bytesAvailable()));
    if (known && waiting > 0) {
        const qsizetype had = dropped.size();
        dropped.resize(had + waiting);
        const ssize_t n = ::read(fd, dropped.data() + had, static_cast<size_t>(waiting));
        dropped.resize(had + std::max<qsizetype>(0, n));
    }
    port_.clear(QSerialPort::Input); // whatever came meanwhile
    return dropped;
#else
    QByteArray dropped = port_.readAll() + std::exchange(readAtSpellEnd_, {});
    port_.clear(QSerialPort::Input);
    return dropped;
#endif
}

void QSerialDevice::setWakeThreshold(int characters) {
    timing_.setAwaited(characters);
    // A new count means a new wait or its rest: listen, whatever spell was on.
    const bool spellEnded = readNotifier_ && !readNotifier_->isEnabled();
    if (spellEnded) {
        quiet_.stop();
        readNotifier_->setEnabled(true);
    }
#ifdef Q_OS_UNIX
    if (!port_.isOpen()) {
        return;
    }
    // The terminal driver holds back readiness until VMIN characters wait (VTIME 0): one wake-up
    // a reply instead of one a character. Only this device sets VMIN after the open, so the
    // last one set is known and an unchanged count costs no call. A lower one is set at once (a
    // higher VMIN would hold the reply back); a higher one only once the device listens on the
    // driver with less than that waiting: at a send the quiet spell comes first, and the reply is
    // often there by its end.
    wantedVmin_ = qBound(1, characters, 255);
    if (vmin_ == 0 || wantedVmin_ < vmin_ || spellEnded) {
        applyVmin();
    }
#endif
}

void QSerialDevice::applyVmin() {
#ifdef Q_OS_UNIX
    if (wantedVmin_ != vmin_ && port_.isOpen() &&
        driverVmin_.set(static_cast<int>(port_.handle()), wantedVmin_)) {
        vmin_ = wantedVmin_;
    }
#endif
}

void QSerialDevice::discardOutput() {
    if (port_.isOpen()) {
        port_.clear(QSerialPort::Output);
    }
}

void QSerialDevice::onError(QSerialPort::SerialPortError error) {
    // Open errors are reported by open() itself; NoError fires on every successful open.
    const bool fatal = error == QSerialPort::ReadError || error == QSerialPort::WriteError ||
                       error == QSerialPort::ResourceError;
    if (!fatal || !port_.isOpen() || failedOnce_) {
        return;
    }
#ifdef Q_OS_UNIX
    // The port's read found nothing although the event loop had seen it readable: what waited was
    // dropped in the same pass (a send drops what came since the last reply), and the port calls
    // that a read error. A device still there, with no hang-up or error on it, has lost nothing;
    // the port may have stopped listening on it, and listens again.
    const int fd = static_cast<int>(port_.handle());
    pollfd look{fd, POLLIN, 0};
    int waiting = 0;
    // A read that keeps failing on a device that looks fine is no such case: a few in a row at
    // most.
    if (error != QSerialPort::WriteError && ++emptyReads_ <= kEmptyReadsAllowed &&
        ::poll(&look, 1, 0) >= 0 && (look.revents & (POLLHUP | POLLERR | POLLNVAL)) == 0 &&
        ::ioctl(fd, FIONREAD, &waiting) == 0) {
        port_.clearError();
        if (readNotifier_) { // it was listening when the read came
            applyVmin();
            readNotifier_->setEnabled(true);
        }
        return;
    }
#endif
    failedOnce_ = true;
    forget();
    const QString description = port_.errorString();
    // Close at once: an open port whose far end is gone raises this error without end.
    port_.close();
    emit failed(description);
}

} // namespace linklayer
