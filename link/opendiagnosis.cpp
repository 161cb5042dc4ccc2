#include "link/opendiagnosis.h"

#include <limits>

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace linklayer {

#ifdef Q_OS_UNIX
namespace {

// The folders QSerialPort keeps its lock files in, in the order it tries them.
constexpr const char* kLockFolders[] = {"/var/lock",         "/etc/locks", "/var/spool/locks",
                                        "/var/spool/uucp",   "/tmp",       "/var/tmp",
                                        "/var/lock/lockdev", "/run/lock"};

} // namespace
#endif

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

PortHolder lockHolder(const QString& path) {
#ifdef Q_OS_UNIX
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
#else
    Q_UNUSED(path)
    return {};
#endif
}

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

} // namespace linklayer
