#include "link/qserialdevice.h"

#include "link/linetime.h"

#include <algorithm>
#include <limits>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#endif

namespace serial {
namespace {

// Characters of a reply still to come when listening starts again after a frame: enough to
// cover a timer that fires late by a millisecond or so.
constexpr int kListenAheadCharacters = 2;
// A quiet spell shorter than this saves less than its timer costs.
constexpr qint64 kShortestQuietUs = 2000;
// A second spell, for the rest of a reply that had hardly begun when the first ended (the PLC's
// scan came before it), pays for its timer from this many characters on, and this long.
constexpr qint64 kShortestRestSpellCharacters = 6;
constexpr qint64 kShortestRestSpellUs = 1000;
// From this rate on (a character in this time or less) a character is worth less than the
// wake-ups it costs to listen for the end of a reply: at some 150 replies a second the driver
// would wake the reader for each of the last characters. The rest spell then lasts to the last
// character but one, and the last is heard as it comes: a spell to the end would hear it up to a
// character late, half a character on average, some 1.5 % of the cycle at 115200.
constexpr qint64 kFastLineCharacterNs = 300'000; // 38400 baud
constexpr qint64 kShortestFastRestCharacters = 2;
// Whole replies there too early, in a row, before a peer is taken for one faster than the line.
constexpr int kEarlyRepliesForFastPeer = 3;

qint64 CharacterNs(const LineSettings& s) {
    const int stop = s.stopBits == QSerialPort::OneStop ? 1 : 2;
    const int parity = s.parity == QSerialPort::NoParity ? 0 : 1;
    const int bits = 1 + int(s.dataBits) + parity + stop;
    return s.baudRate > 0 ? qint64(bits) * 1'000'000'000 / s.baudRate : 0;
}

#ifdef Q_OS_UNIX
// The folders QSerialPort keeps its lock files in, in the order it tries them.
constexpr const char* kLockFolders[] = {"/var/lock",         "/etc/locks", "/var/spool/locks",
                                        "/var/spool/uucp",   "/tmp",       "/var/tmp",
                                        "/var/lock/lockdev", "/run/lock"};

// The live process the port's lock file names (its first line is the PID), with its name where
// /proc lets this account read it. None for a stale file: QSerialPort takes that one over.
PortHolder lockHolder(const QString& path) {
    const QString lockPath = lockFilePath(path);
    QFile lock(lockPath);
    if (!lock.open(QIODevice::ReadOnly)) {
        return {};
    }
    bool number = false;
    const qint64 pid = lock.readLine(64).trimmed().toLongLong(&number);
    if (!number || pid <= 0 || pid > std::numeric_limits<pid_t>::max() ||
        (::kill(pid_t(pid), 0) != 0 && errno != EPERM)) {
        return {};
    }
    PortHolder holder{pid, {}, lockPath};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (comm.open(QIODevice::ReadOnly)) {
        // Any process may name itself as it likes: nothing of it that is not printable passes.
        holder.name = QString::fromLocal8Bit(comm.readLine(64).trimmed());
        for (QChar& c : holder.name) {
            if (!c.isPrint()) {
                c = u'?';
            }
        }
    }
    return holder;
}
#endif

// What a failed open means, and who holds a port in use. QSerialPort says "permission error"
// alike for a denied open, a lock file of another program and an exclusive open, and reports
// "inappropriate ioctl" (not a terminal) as an unsupported operation, like settings the driver
// refuses; the file itself and the lock file tell them apart.
ErrorKind failureKind(QSerialPort::SerialPortError error, const QString& path, PortHolder& holder) {
    holder = {};
#ifdef Q_OS_UNIX
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    if (::stat(name.constData(), &st) != 0) {
        return errno == EACCES ? ErrorKind::PermissionDenied : ErrorKind::NoSuchDevice;
    }
    if (!S_ISCHR(st.st_mode)) {
        return ErrorKind::NotSerial;
    }
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return ErrorKind::NoSuchDevice;
    case QSerialPort::PermissionError:
        // QSerialPort looks at the lock file before it opens the device: a live process named
        // there holds the port, whether or not this account may open the device itself (a
        // port held by another user's program).
        holder = lockHolder(path);
        if (holder.pid != 0) {
            return ErrorKind::InUse;
        }
        return ::access(name.constData(), R_OK | W_OK) == 0 ? ErrorKind::InUse
                                                            : ErrorKind::PermissionDenied;
    default:
        break;
    }
    // Vague: look once more, without setting anything up, to learn what the device is.
    const int fd = ::open(name.constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
        case ENXIO:
        case ENODEV:
            return ErrorKind::NoSuchDevice; // a node with no hardware behind it
        case EACCES:
        case EPERM:
            return ErrorKind::PermissionDenied;
        case EBUSY:
            return ErrorKind::InUse;
        default:
            return ErrorKind::Other;
        }
    }
    const bool terminal = ::isatty(fd) == 1;
    ::close(fd);
    if (!terminal) {
        return ErrorKind::NotSerial;
    }
    return error == QSerialPort::UnsupportedOperationError ? ErrorKind::SettingsRefused
                                                           : ErrorKind::Other;
#else
    Q_UNUSED(path)
    switch (error) {
    case QSerialPort::DeviceNotFoundError:
        return ErrorKind::NoSuchDevice;
    case QSerialPort::PermissionError:
        return ErrorKind::InUse; // what a port open in another program gives
    case QSerialPort::UnsupportedOperationError:
        return ErrorKind::SettingsRefused;
    default:
        return ErrorKind::Other;
    }
#endif
}

} // namespace

QString lockFilePath(const QString& path) {
#ifdef Q_OS_UNIX
    // QSerialPort's name for it: the path without /dev/, its slashes as underscores.
    QString name = path.startsWith(u"/dev/") ? path.mid(5) : path;
    name = QStringLiteral("/LCK..") + name.replace(u'/', u'_');
    QStringList folders;
    for (const char* folder : kLockFolders) {
        folders << QString::fromLatin1(folder);
    }
    folders << QStandardPaths::writableLocation(QStandardPaths::TempLocation);
    for (const QString& dir : std::as_const(folders)) {
        const QFileInfo info(dir);
        if (info.isReadable() && (QFile::exists(dir + name) || info.isWritable())) {
            return dir + name;
        }
    }
#else
    Q_UNUSED(path)
#endif
    return {};
}

QSerialDevice::QSerialDevice(QObject* parent) : SerialDevice(parent) {
    connect(&port_, &QSerialPort::readyRead, this, &SerialDevice::readyRead);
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
    characterNs_ = CharacterNs(settings);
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
    awaited_ = 0;
    expected_ = 0;
    fasterThanLine_ = false;
    earlyWholeReplies_ = 0;
    vmin_ = 0;
    writtenCharacters_ = 0;
    judgeAfterUs_ = 0;
    readSinceWrite_ = 0;
    beforeAnswer_ = 0;
    lookAtFrameEndDue_ = false;
    quietUs_ = 0;
    pacedPeer_ = false;
    repeating_ = false;
    restSpell_ = false;
    thereAtLastLook_ = 0;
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
    port_.write(bytes);
    // Hand the frame to the driver now rather than on the event loop's next pass, which
    // repaints first: the line time starts only once the first character is out.
    port_.flush();
    writtenCharacters_ = bytes.size();
    readSinceWrite_ = 0;
    beforeAnswer_ = 0;
    perhapsBeforeAnswer_ = 0;
    // The driver wakes a listener at every character that comes in, even while VMIN holds
    // readiness back, and no reply can be complete before the frame and the reply have both
    // crossed the line. So stop listening until all but the last few characters could be
    // there. A peer that turns out faster than the line (a pty) is listened to throughout.
    const qint64 answer = std::max(awaited_, expected_);
    const qint64 quietUs = (bytes.size() + answer - kListenAheadCharacters) * characterUs();
    judgeAfterUs_ = quietUs;
    restSpell_ = false;
    thereAtLastLook_ = 0;
    if (readNotifier_ && !fasterThanLine_ && awaited_ > 0 && quietUs >= kShortestQuietUs) {
        readNotifier_->setEnabled(false);
        earliestReplyUs_ = (bytes.size() + answer) * characterUs();
        quietUs_ = quietUs;
        const qint64 heardUs = frameHeardUs();
        lookAtFrameEndDue_ = heardUs >= 1000 && heardUs + 1000 < quietUs;
        quiet_.start(lookAtFrameEndDue_ ? heardUs : quietUs);
    }
}

qint64 QSerialDevice::frameHeardUs() const {
    return frameHeardNs(characterNs_, writtenCharacters_) / 1000;
}

void QSerialDevice::onQuietTimer() {
    if (!lookAtFrameEndDue_) {
        endQuiet();
        return;
    }
    lookAtFrameEndDue_ = false;
    lookAtFrameEnd();
    quiet_.start(quietUs_ - sinceWrite_.nsecsElapsed() / 1000);
}

void QSerialDevice::lookAtFrameEnd() {
#ifdef Q_OS_UNIX
    int waiting = 0;
    if (!port_.isOpen() || ::ioctl(static_cast<int>(port_.handle()), FIONREAD, &waiting) != 0) {
        return;
    }
    const qint64 sinceNs = sinceWrite_.nsecsElapsed();
    const bool onTime = sinceNs / 1000 <= frameHeardUs();
    if (waiting == 0) {
        if (onTime) { // late, it proves nothing
            pacedPeer_ = true;
            earlyWholeReplies_ = 0;
        }
        return;
    }
    const qint64 early = serial::charactersBeforeAnswer(characterNs_, writtenCharacters_, sinceNs,
                                                        readSinceWrite_ + waiting) -
                         readSinceWrite_;
    if (early <= 0) {
        return;
    }
    // What came before the peer can have heard the frame belongs to no answer to it. Only a whole
    // reply that soon from a peer that has never kept to the line's time may be the answer of a
    // peer faster than the line (a pty with no pacing): it ends the wait, unconfirmed. What the
    // peer has shown stays shown until the next open: a loaded machine, whose looks come late,
    // would seldom show it again.
    if (waiting < awaited_ || pacedPeer_ || repeating_) {
        beforeAnswer_ = std::max(beforeAnswer_, readSinceWrite_ + early);
        earlyWholeReplies_ = 0;
        return;
    }
    perhapsBeforeAnswer_ = readSinceWrite_ + waiting;
    // Exactly one reply there that soon, several frames in a row: the peer beats the line, and is
    // listened to throughout from now on. More than one reply is no fast peer's.
    if (waiting > std::max(awaited_, expected_)) {
        earlyWholeReplies_ = 0;
    } else if (++earlyWholeReplies_ >= kEarlyRepliesForFastPeer) {
        fasterThanLine_ = true;
    }
#endif
}

QByteArray QSerialDevice::readAll() {
    // What the port holds, in an array of that size: readAll() sizes one for a whole buffer
    // chunk, and at every reply the heap grows for it and is trimmed again.
    QByteArray bytes = port_.read(port_.bytesAvailable());
    readSinceWrite_ += bytes.size();
    noteEarlyCharacters();
    return bytes;
}

void QSerialDevice::noteEarlyCharacters() {
    if (fasterThanLine_ || characterUs() <= 0 || writtenCharacters_ == 0 ||
        !sinceWrite_.isValid()) {
        return;
    }
    const qint64 sinceNs = sinceWrite_.nsecsElapsed();
    if (sinceNs / 1000 < judgeAfterUs_ && !pacedPeer_ && !repeating_) {
        return; // too soon to tell a peer faster than the line from stray bytes
    }
    // All read before the characters the peer could have sent since came earlier: a copy of an
    // earlier reply, noise, a reply to some earlier frame.
    beforeAnswer_ =
        std::max(beforeAnswer_, serial::charactersBeforeAnswer(characterNs_, writtenCharacters_,
                                                               sinceNs, readSinceWrite_));
}

void QSerialDevice::endQuiet() {
    if (!readNotifier_ || !port_.isOpen()) {
        return;
    }
#ifdef Q_OS_UNIX
    int waiting = 0;
    if (awaited_ > 0 && ::ioctl(static_cast<int>(port_.handle()), FIONREAD, &waiting) == 0) {
        // The line time counts no scan, so at a fast rate the reply may hardly have begun: what
        // is still to come cannot be in before its own line time. Sleep through it again rather
        // than be woken by the driver at each character, for as long as the reply has not begun
        // (the scan goes on) or has grown since the last look. At a fast rate the spell lasts what
        // all but the last character takes if the next one is only starting; at a slower one it
        // ends a couple of characters early. Either way the end of the reply is heard as it
        // comes. Once what came stops growing, it is all that comes for now (an error reply is
        // shorter than the normal one): the scan of the replies hears it at once.
        const qint64 there = waiting + port_.bytesAvailable();
        const bool fast = characterNs_ <= kFastLineCharacterNs;
        const qint64 rest =
            std::max(awaited_, expected_) - there - (fast ? 1 : kListenAheadCharacters);
        const bool coming = there == 0 || there > thereAtLastLook_;
        const bool pays = fast ? rest >= kShortestFastRestCharacters
                               : rest >= kShortestRestSpellCharacters &&
                                     rest * characterUs() >= kShortestRestSpellUs;
        if (!fasterThanLine_ && coming && pays) {
            restSpell_ = true;
            thereAtLastLook_ = there;
            quiet_.start((rest * characterNs_ + 999) / 1000);
            return;
        }
    }
#endif
    readNotifier_->setEnabled(true);
}

QByteArray QSerialDevice::discardInput() {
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
    if (port_.bytesAvailable() == 0 && known && waiting == 0) {
        return {};
    }
    QByteArray dropped = port_.read(port_.bytesAvailable());
    if (known && waiting > 0) {
        const qsizetype had = dropped.size();
        dropped.resize(had + waiting);
        const ssize_t n = ::read(fd, dropped.data() + had, static_cast<size_t>(waiting));
        dropped.resize(had + std::max<qsizetype>(0, n));
    }
    port_.clear(QSerialPort::Input); // whatever came meanwhile
    return dropped;
#else
    QByteArray dropped = port_.readAll();
    port_.clear(QSerialPort::Input);
    return dropped;
#endif
}

void QSerialDevice::setWakeThreshold(int characters) {
    awaited_ = characters;
    // A new count means a new wait or its rest: listen, whatever spell was on.
    if (readNotifier_ && !readNotifier_->isEnabled()) {
        quiet_.stop();
        readNotifier_->setEnabled(true);
    }
#ifdef Q_OS_UNIX
    if (!port_.isOpen()) {
        return;
    }
    // The terminal driver holds back readiness until VMIN characters wait (VTIME 0): one wake-up
    // a reply instead of one a character. Only this device sets VMIN after the open, so the
    // last one set is known and an unchanged count costs no call.
    const auto wanted = static_cast<cc_t>(qBound(1, characters, 255));
    if (wanted == vmin_) {
        return;
    }
    const int fd = static_cast<int>(port_.handle());
    termios t{};
    if (tcgetattr(fd, &t) != 0) {
        return;
    }
    t.c_cc[VMIN] = wanted;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(fd, TCSANOW, &t) == 0) {
        vmin_ = wanted;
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
    failedOnce_ = true;
    forget();
    const QString description = port_.errorString();
    // Close at once: an open port whose far end is gone raises this error without end.
    port_.close();
    emit failed(description);
}

} // namespace serial
