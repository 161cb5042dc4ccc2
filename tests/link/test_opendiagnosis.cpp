// What a failed open means where QSerialPort's error alone is vague or wrong, and what a lock file
// says of its holder. Real opens of real files are the device's and the port keeper's tests; here
// the error is chosen, so that each reading of it is seen.

#include "link/opendiagnosis.h"
#include "support/ptypair.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/prctl.h>

using namespace linklayer;

Q_DECLARE_METATYPE(linklayer::ErrorKind)

namespace {

// What the path under test names: a file that is no device, a character device that is no
// terminal, or a real terminal.
enum class Target { PlainFile, DevNull, Pty };

} // namespace

// The macro specialises a Qt template and so must stand at global scope, which is why the unnamed
// namespace is closed before it.
Q_DECLARE_METATYPE(Target)

class TestOpenDiagnosis : public QObject {
    Q_OBJECT
private slots:
    void lockFileName_data();
    void lockFileName();
    void lockHolder_data();
    void lockHolder();
    void holderNameIsPrintable();
    void failureKind_data();
    void failureKind();
};

// The name is the path with "/dev/" taken off and each remaining slash made an underscore. Outside
// /dev nothing is taken off, so /tmp/com1 keeps its leading slash as "_tmp_com1".
void TestOpenDiagnosis::lockFileName_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::newRow("a device") << QStringLiteral("/dev/ttyUSB0") << QStringLiteral("LCK..ttyUSB0");
    QTest::newRow("a device in a folder") << QStringLiteral("/dev/serial/by-id/usb-1a86-port0")
                                          << QStringLiteral("LCK..serial_by-id_usb-1a86-port0");
    QTest::newRow("a link outside /dev")
        << QStringLiteral("/tmp/com1") << QStringLiteral("LCK.._tmp_com1");
}

void TestOpenDiagnosis::lockFileName() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    const QFileInfo lock(lockFilePath(path));
    QCOMPARE(lock.fileName(), name);
    // A lock file can be neither made nor found in a folder that is not there.
    QVERIFY(lock.dir().exists());
}

void TestOpenDiagnosis::lockHolder_data() {
    QTest::addColumn<QByteArray>("pidLine"); // "self": this process; "gone": one that ended
    QTest::addColumn<bool>("held");
    QTest::newRow("a live process") << QByteArray("self") << true;
    QTest::newRow("padded, as some programs write it") << QByteArray("    self") << true;
    QTest::newRow("a process that ended: stale") << QByteArray("gone") << false;
    QTest::newRow("no number") << QByteArray("cat") << false;
    // Zero and negative numbers name no single process; to calls such as kill() they mean groups
    // of processes, so neither may count as a live holder.
    QTest::newRow("no process 0") << QByteArray("0") << false;
    QTest::newRow("negative") << QByteArray("-1") << false;
    // Above 2147483647, the largest signed 32-bit value: cut to that width it could turn into some
    // other process's number.
    QTest::newRow("beyond any PID") << QByteArray("99999999999") << false;
    QTest::newRow("empty") << QByteArray() << false;
}

void TestOpenDiagnosis::lockHolder() {
    QFETCH(QByteArray, pidLine);
    QFETCH(bool, held);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString port = dir.filePath(QStringLiteral("com1"));
    const QString lockPath = lockFilePath(port);
    QVERIFY(!QFile::exists(lockPath));
    // The lock's name is built from the port's whole path, so the file need not lie in the
    // temporary folder and is removed on its own, on every way out of the test.
    const auto removeLock = qScopeGuard([&] { QFile::remove(lockPath); });
    const qint64 self = QCoreApplication::applicationPid();
    if (pidLine.trimmed() == "self") {
        // The real PID is known only at run time. Replacing just the word keeps the padding in
        // front of it, which is the point of the second row.
        pidLine.replace("self", QByteArray::number(self));
    } else if (pidLine == "gone") {
        QProcess ended;
        ended.start(QStringLiteral("true"), QStringList{});
        QVERIFY(ended.waitForFinished(5000));
        pidLine = QByteArray::number(ended.processId());
    }
    {
        // The inner scope closes the file, so its content is written out before lockHolder reads
        // it.
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(pidLine + "\nfp0\nhost\n");
    }
    // Qualified because the test method of the same name hides the function inside this class.
    const PortHolder holder = linklayer::lockHolder(port);
    if (!held) {
        // Without a live holder the result is wholly empty: not even the path of the lock file,
        // which does exist here, is reported.
        QCOMPARE(holder, PortHolder{});
        return;
    }
    QFile comm(QStringLiteral("/proc/self/comm"));
    QVERIFY(comm.open(QIODevice::ReadOnly));
    // The expected name is the kernel's for this process, not the "fp0" written on the file's
    // second line. The kernel ends it with a newline, hence the trim.
    QCOMPARE(holder,
             (PortHolder{self, QString::fromLocal8Bit(comm.readAll().trimmed()), lockPath}));
}

void TestOpenDiagnosis::holderNameIsPrintable() {
    // A process may give itself any name: shown in a box, nothing unprintable of it passes.
    char saved[17] = {};
    QCOMPARE(prctl(PR_GET_NAME, saved), 0);
    // Set up before the rename, so that the process gets its own name back even when a check below
    // fails and returns.
    const auto restore = qScopeGuard([&] { prctl(PR_SET_NAME, saved); });
    // Linux keeps at most 15 bytes of a name; these 12 fit uncut. The call renames the calling
    // thread, here the main one, whose name stands for the process in /proc.
    QCOMPARE(prctl(PR_SET_NAME, "held\x1b[2Jport"), 0);
    QTemporaryDir dir;
    const QString port = dir.filePath(QStringLiteral("com1"));
    const QString lockPath = lockFilePath(port);
    const auto removeLock = qScopeGuard([&] { QFile::remove(lockPath); });
    {
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(QCoreApplication::applicationPid()) + '\n');
    }
    // Only the escape byte is replaced, one "?" for one byte; the printable "[2J" after it stays.
    QCOMPARE(linklayer::lockHolder(port).name, QStringLiteral("held?[2Jport"));
}

void TestOpenDiagnosis::failureKind_data() {
    QTest::addColumn<Target>("target");
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<ErrorKind>("kind");
    // The file decides over the error where it is no terminal.
    QTest::newRow("a plain file, whatever the port says")
        << Target::PlainFile << QSerialPort::DeviceNotFoundError << ErrorKind::NotSerial;
    QTest::newRow("a device that is no terminal, said unsupported")
        << Target::DevNull << QSerialPort::UnsupportedOperationError << ErrorKind::NotSerial;
    // A terminal: the error is read for what it means there.
    QTest::newRow("a terminal that refuses the settings")
        << Target::Pty << QSerialPort::UnsupportedOperationError << ErrorKind::SettingsRefused;
    // The pty does exist; on a terminal the reported error still decides.
    QTest::newRow("a terminal not found")
        << Target::Pty << QSerialPort::DeviceNotFoundError << ErrorKind::NoSuchDevice;
    // No lock file, and this account may open it: an exclusive open of another program.
    QTest::newRow("a terminal this account may open, refused")
        << Target::Pty << QSerialPort::PermissionError << ErrorKind::InUse;
    QTest::newRow("a terminal, some other error")
        << Target::Pty << QSerialPort::OpenError << ErrorKind::Other;
}

void TestOpenDiagnosis::failureKind() {
    QFETCH(Target, target);
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(ErrorKind, kind);
    QTemporaryDir dir;
    // Held until the end of the test, since the path handed to failureKind names its slave side.
    PtyPair pty;
    QString path = dir.filePath(QStringLiteral("com1"));
    switch (target) {
    case Target::PlainFile: {
        QFile file(path);
        // Opening for writing creates the file; until then the path in the fresh folder names
        // nothing.
        QVERIFY(file.open(QIODevice::WriteOnly));
        break;
    }
    case Target::DevNull:
        path = QStringLiteral("/dev/null");
        break;
    case Target::Pty:
        QVERIFY(pty.isOpen());
        path = pty.slavePath();
        break;
    }
    // Filled with an earlier result on purpose: the call must clear it where no lock file names a
    // holder, or an old PID would be shown with a new failure.
    PortHolder holder{1, QStringLiteral("earlier"), QStringLiteral("/var/lock/LCK..x")};
    QCOMPARE(linklayer::failureKind(error, path, holder), kind);
    QCOMPARE(holder, PortHolder{}); // no lock file names a holder here
}

QTEST_GUILESS_MAIN(TestOpenDiagnosis)
#include "test_opendiagnosis.moc"
