// The chosen port kept open: the first failure of a choice in one box that names the port and
// says what to do, quiet tries about once a second after it, each resolving Com n afresh, a lost
// port taken up with no box, and the tries of an old choice ended by a new one. The words of each
// cause on the in-memory device, and on real files, directories, FIFOs and ptys.
#include "link/qserialdevice.h"
#include "link/traffic.h"
#include "panel/trafficlog.h"
#include "support/ptypair.h"
#include "windowfixture.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScopeGuard>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using linklayer::ErrorKind;

Q_DECLARE_METATYPE(linklayer::ErrorKind)
Q_DECLARE_METATYPE(linklayer::PortHolder)

namespace {

const QString kPortMissingText = wording::Wording::linkStatus(exchange::LinkStatus::PortMissing);

// The window over a memory device whose Com n paths a test may change between tries.
struct KeeperFixture {
    RecordingMessages messages;
    linklayer::MemoryDevice* device = new linklayer::MemoryDevice;
    QMap<int, QString> paths{{1, QStringLiteral("/dev/com1")},
                             {2, QStringLiteral("/dev/com2")},
                             {3, QStringLiteral("/dev/com3")}};
    panel::PanelWindow window{std::unique_ptr<linklayer::LineDevice>(device),
                              [this](int n) { return paths.value(n); }, messages};

    KeeperFixture() {
        window.portKeeper.setHostPortCount([] { return 0; });
    }
    QByteArray tick() {
        device->written.clear();
        window.scheduler.onSendTick();
        return device->written;
    }
    void answer(const QString& body) { device->feed(protocol::toWire(protocol::frame(body))); }
    void choose(int n) {
        window.ui.portList->setCurrentIndex(n - 1);
        window.openChosenPort();
    }
};

// Answers every box at once, and runs the event loop meanwhile for as long as a test wants,
// as an operator who leaves the box up would.
struct LingeringMessages : panel::MessageSeam {
    QStringList shown;
    std::function<void()> whileUp;
    void information(QWidget*, const QString& text) override {
        shown << text;
        if (whileUp) {
            whileUp();
        }
    }
};

} // namespace

class TestPortKeeper : public QObject {
    Q_OBJECT
private slots:
    void firstFailureBoxThenQuietTries();
    void eachTryResolvesComAfresh();
    void anotherChoiceEndsTheTries();
    void choiceClosesThePortOnceInTheLog_data();
    void choiceClosesThePortOnceInTheLog();
    void lostPortTakenUpWithoutBox();
    void triesGoOnWhileTheBoxIsUp();
    void wordsOfEachCause_data();
    void wordsOfEachCause();
    void comWithoutDevice_data();
    void comWithoutDevice();
    void wordsOnRealFiles_data();
    void wordsOnRealFiles();
    void permissionDeniedOnRealPty();
    void heldByAnotherUsersProgram();
};

void TestPortKeeper::firstFailureBoxThenQuietTries() {
    KeeperFixture f;
    f.device->openablePaths = {QStringLiteral("/dev/com2")};
    f.window.start();
    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY(f.window.portKeeper.retrying());
    QCOMPARE(f.window.portKeeper.retryIntervalMs(), 1000);
    for (int i = 0; i < 3; ++i) {
        f.window.portKeeper.retry();
        QCOMPARE(f.tick(), QByteArray());
    }
    QCOMPARE(f.messages.shown.size(), 1); // the tries are silent
    QCOMPARE(f.device->opened, QStringList(4, QStringLiteral("/dev/com1")));
    QCOMPARE(f.window.ui.linkStatus->text(), kPortMissingText);

    f.device->openablePaths << QStringLiteral("/dev/com1"); // the adapter is plugged in
    f.window.portKeeper.retry();
    QVERIFY(f.window.scheduler.portOpen());
    QVERIFY(!f.window.portKeeper.retrying());
    QVERIFY(f.tick().startsWith("%01#RDD"));
    f.answer(QStringLiteral("%01$RD00000000000000000000"));
    QCOMPARE(f.window.ui.linkStatus->text(),
             wording::Wording::linkStatus(exchange::LinkStatus::Ok));
    QCOMPARE(f.messages.shown.size(), 1);
}

void TestPortKeeper::eachTryResolvesComAfresh() {
    KeeperFixture f;
    f.paths[1] = QString(); // no adapter, no device listed
    f.device->openablePaths = {QStringLiteral("/dev/ttyUSB1")};
    f.window.start();
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.window.ui.portList->toolTip(),
             onDefaultLine(QStringLiteral("Com1"))); // no device to name
    QVERIFY(f.window.portKeeper.retrying());

    f.paths[1] = QStringLiteral("/dev/ttyUSB0"); // it comes up, but does not open yet
    f.window.portKeeper.retry();
    QCOMPARE(f.window.ui.portList->toolTip(), onDefaultLine(QStringLiteral("Com1: /dev/ttyUSB0")));
    QVERIFY(!f.window.scheduler.portOpen());

    f.paths[1] = QStringLiteral("/dev/ttyUSB1"); // plugged in again, under another name
    f.window.portKeeper.retry();
    QVERIFY(f.window.scheduler.portOpen());
    QCOMPARE(f.device->opened.last(), QStringLiteral("/dev/ttyUSB1"));
    QCOMPARE(f.window.ui.portList->toolTip(), onDefaultLine(QStringLiteral("Com1: /dev/ttyUSB1")));
    QCOMPARE(f.window.portKeeper.device(), QStringLiteral("/dev/ttyUSB1"));
    QCOMPARE(f.messages.shown.size(), 1);
}

void TestPortKeeper::anotherChoiceEndsTheTries() {
    KeeperFixture f;
    f.device->openablePaths = {QStringLiteral("/dev/com2")};
    f.window.start();
    QVERIFY(f.window.portKeeper.retrying());
    f.choose(2);
    QVERIFY(!f.window.portKeeper.retrying());
    QVERIFY(f.window.scheduler.portOpen());
    const qsizetype opens = f.device->opened.size();
    f.window.portKeeper.retry(); // a stray try finds the port open and leaves it
    QCOMPARE(f.device->opened.size(), opens);

    // A new choice that fails has a box of its own, and its tries are of it alone.
    f.choose(3);
    QCOMPARE(f.messages.shown.size(), 2);
    QCOMPARE(f.messages.shown[1],
             wording::Wording::portError(3, QStringLiteral("/dev/com3"), f.device->openErrorKind,
                                         f.device->openError));
    f.window.portKeeper.retry();
    QCOMPARE(f.device->opened.last(), QStringLiteral("/dev/com3"));
    QVERIFY(!f.device->opened.mid(opens).contains(QStringLiteral("/dev/com1")));
}

void TestPortKeeper::choiceClosesThePortOnceInTheLog_data() {
    QTest::addColumn<bool>("com2HasDevice"); // one that fails to open, or none at all
    QTest::newRow("Com2 has no device") << false;
    QTest::newRow("Com2's device fails to open") << true;
}

void TestPortKeeper::choiceClosesThePortOnceInTheLog() {
    // Com2 chosen while a poll waits on Com1: the log says once that Com1 was closed, the poll
    // that went out on Com1 times out once, under Com1's device, and nothing follows while Com2
    // is tried (no timeouts of frames that never went out).
    QFETCH(bool, com2HasDevice);
    static QTemporaryDir dir; // the log's handler is installed once a process
    const QString logPath = dir.filePath(QStringLiteral("traffic.log"));
    static const bool started = [&] {
        QString error;
        return panel::startTrafficLog(logPath, error);
    }();
    QVERIFY(started);
    QFile log(logPath);
    QVERIFY(log.open(QIODevice::ReadOnly));
    log.seek(log.size()); // this row's lines only
    // The lines from here on, without their time stamps.
    const auto logged = [&log] {
        QStringList lines;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (!line.isEmpty()) {
                lines << QString::fromUtf8(line.mid(24)); // "yyyy-MM-dd hh:mm:ss.zzz "
            }
        }
        return lines;
    };

    KeeperFixture f;
    if (com2HasDevice) {
        f.device->openablePaths = {QStringLiteral("/dev/com1")};
    } else {
        f.paths.remove(2);
    }
    f.window.start();
    f.window.scheduler.setReplyTimeout(1);
    const QByteArray poll = f.tick();
    QVERIFY(!poll.isEmpty());
    f.choose(2);
    QStringList expected{QStringLiteral("ev /dev/com1 Com1 opened"),
                         QStringLiteral("tx /dev/com1 ") + linklayer::escapeTraffic(poll),
                         QStringLiteral("ev /dev/com1 Com1 closed"),
                         com2HasDevice ? QStringLiteral("ev /dev/com2 Com2 open failed: no such "
                                                        "device (No such file or directory)")
                                       : QStringLiteral("ev - Com2 has no device"),
                         QStringLiteral("ev /dev/com1 reply timeout: ") +
                             linklayer::escapeTraffic(poll)};
    QStringList lines;
    QTRY_VERIFY_WITH_TIMEOUT((lines += logged()).size() >= expected.size(), 3000);
    QVERIFY(!f.window.scheduler.awaitingReply()); // the wait has ended: no second timeout
    for (int i = 0; i < 3; ++i) {
        f.window.portKeeper.retry(); // the quiet tries
    }
    lines += logged();
    QCOMPARE(lines, expected);
}

void TestPortKeeper::lostPortTakenUpWithoutBox() {
    KeeperFixture f;
    f.window.start();
    QVERIFY(!f.window.portKeeper.retrying());
    f.tick();
    f.device->openablePaths = {QStringLiteral("/dev/com2")}; // Com1's adapter is pulled
    f.device->failWith(QStringLiteral("Input/output error"));
    QVERIFY(!f.window.scheduler.portOpen());
    QVERIFY(f.window.portKeeper.retrying());
    QCOMPARE(f.window.ui.linkStatus->text(), kPortMissingText);
    f.window.portKeeper.retry(); // still gone
    QVERIFY(!f.window.scheduler.portOpen());

    f.device->openablePaths << QStringLiteral("/dev/com1"); // and back
    f.window.portKeeper.retry();
    QVERIFY(f.window.scheduler.portOpen());
    QVERIFY(!f.window.portKeeper.retrying());
    QVERIFY(f.tick().startsWith("%01#RDD"));
    QVERIFY(f.messages.shown.isEmpty());
}

void TestPortKeeper::triesGoOnWhileTheBoxIsUp() {
    LingeringMessages messages;
    auto* device = new linklayer::MemoryDevice;
    device->openablePaths = {QStringLiteral("/dev/other")};
    panel::PanelWindow window(
        std::unique_ptr<linklayer::LineDevice>(device),
        [](int n) { return QStringLiteral("/dev/com%1").arg(n); }, messages);
    window.portKeeper.setRetryInterval(20);
    messages.whileUp = [&] {
        device->openablePaths << QStringLiteral("/dev/com1"); // plugged in, the box still up
        QTRY_VERIFY_WITH_TIMEOUT(window.scheduler.portOpen(), 2000);
    };
    window.start();
    QCOMPARE(messages.shown.size(), 1);
    QVERIFY(window.scheduler.portOpen());
    QVERIFY(!window.portKeeper.retrying());
}

void TestPortKeeper::wordsOfEachCause_data() {
    QTest::addColumn<ErrorKind>("kind");
    QTest::addColumn<QString>("detail");
    QTest::addColumn<QString>("text");
    QTest::addColumn<linklayer::PortHolder>("holder"); // of a port in use
    const QString head = QStringLiteral("无法打开通讯口 Com1（/dev/com1）：");
    QTest::newRow("no such device")
        << ErrorKind::NoSuchDevice << QStringLiteral("No such file or directory")
        << head +
               QStringLiteral("设备不存在。请检查串口适配器和电缆是否插好；设备出现后会自动连接。"
                              "（No such file or directory）")
        << linklayer::PortHolder{};
    QTest::newRow("permission denied")
        << ErrorKind::PermissionDenied << QStringLiteral("Permission denied")
        << head + QStringLiteral("没有权限。请将当前用户加入 dialout 组后重新登录。（Permission "
                                 "denied）")
        << linklayer::PortHolder{};
    QTest::newRow("in use") << ErrorKind::InUse
                            << QStringLiteral("Permission error while locking the device")
                            << head +
                                   QStringLiteral("通讯口正被其他程序使用。请关闭占用它的程序（例"
                                                  "如另一个操作面板或串口终端）；通讯口空出后会"
                                                  "自动连接。")
                            << linklayer::PortHolder{};
    QTest::newRow("not a serial device")
        << ErrorKind::NotSerial << QStringLiteral("Inappropriate ioctl for device")
        << head + QStringLiteral("这不是串口设备。请选择串口适配器所在的通讯口，或将 FP0PANEL_COM1 "
                                 "设为串口设备。（Inappropriate ioctl for device）")
        << linklayer::PortHolder{};
    QTest::newRow("settings refused")
        << ErrorKind::SettingsRefused << QStringLiteral("Invalid baud rate value")
        << head + QStringLiteral("设备不接受通讯参数 9600 波特、8 位数据、奇校验、1 "
                                 "位停止位。请确认它是支持奇校验的串口。（Invalid baud rate "
                                 "value）")
        << linklayer::PortHolder{};
    QTest::newRow("other") << ErrorKind::Other << QStringLiteral("Unknown error")
                           << head + QStringLiteral("打开失败。请检查设备。（Unknown error）")
                           << linklayer::PortHolder{};
    QTest::newRow("no text of the device")
        << ErrorKind::Other << QString() << head + QStringLiteral("打开失败。请检查设备。")
        << linklayer::PortHolder{};
    // In place of the device layer's English, the lock file that names the holder.
    const QString lock = QStringLiteral("/var/lock/LCK..com1");
    const QString lockText = QStringLiteral("（据锁文件 /var/lock/LCK..com1）");
    QTest::newRow("in use, the lock file's process named")
        << ErrorKind::InUse << QStringLiteral("Permission error while locking the device")
        << head +
               QStringLiteral("通讯口正被程序 fp0panel（进程号 4242）使用。请关闭该程序（例如另一"
                              "个操作面板或串口终端，它可能属于另一个用户）；通讯口空出后会自动连"
                              "接。") +
               lockText
        << linklayer::PortHolder{4242, QStringLiteral("fp0panel"), lock};
    QTest::newRow("in use, the lock file's process unreadable")
        << ErrorKind::InUse << QStringLiteral("Permission error while locking the device")
        << head +
               QStringLiteral("通讯口正被进程号为 4242 的程序使用。请关闭该程序（例如另一个操作面"
                              "板或串口终端，它可能属于另一个用户）；通讯口空出后会自动连接。") +
               lockText
        << linklayer::PortHolder{4242, QString(), lock};
}

void TestPortKeeper::wordsOfEachCause() {
    QFETCH(ErrorKind, kind);
    QFETCH(QString, detail);
    QFETCH(QString, text);
    QFETCH(linklayer::PortHolder, holder);
    KeeperFixture f;
    f.device->openablePaths = {QStringLiteral("/dev/com2")};
    f.device->openErrorKind = kind;
    f.device->openError = detail;
    f.device->openHolder = holder;
    f.window.start();
    QCOMPARE(f.window.line.errorKind(), kind);
    if (detail.isEmpty()) {
        // The line stands in with a text of its own: the box shows whatever the line says.
        text += QStringLiteral("（%1）").arg(f.window.line.errorText());
    }
    QCOMPARE(f.messages.shown, QStringList{text});
    QCOMPARE(f.window.ui.portList->toolTip(), onDefaultLine(QStringLiteral("Com1: /dev/com1")));
}

void TestPortKeeper::comWithoutDevice_data() {
    QTest::addColumn<int>("hostPorts");
    QTest::addColumn<QString>("text");
    QTest::newRow("no serial port at all")
        << 0
        << QStringLiteral("无法打开通讯口 Com3：这台电脑没有串口。请插上串口适配器（插上后会自动连"
                          "接），或用环境变量 FP0PANEL_COM3 指定设备。");
    QTest::newRow("one port") << 1
                              << QStringLiteral("无法打开通讯口 Com3：这台电脑只有 1 个串口（Com1）"
                                                "。请选择其中一个，或用环境变量 FP0PANEL_COM3 "
                                                "指定设备。");
    QTest::newRow("two ports") << 2
                               << QStringLiteral("无法打开通讯口 Com3：这台电脑只有 2 个串口（Com1 "
                                                 "至 Com2）。请选择其中一个，或用环境变量 "
                                                 "FP0PANEL_COM3 指定设备。");
}

void TestPortKeeper::comWithoutDevice() {
    QFETCH(int, hostPorts);
    QFETCH(QString, text);
    KeeperFixture f;
    f.paths.remove(3);
    f.window.portKeeper.setHostPortCount([=] { return hostPorts; });
    f.window.start();
    f.choose(3);
    QCOMPARE(f.messages.shown, QStringList{text});
    QVERIFY(!f.window.line.isOpen()); // Com1 was closed for the choice
    QVERIFY(!f.window.scheduler.portOpen());
    QVERIFY(f.window.portKeeper.retrying());
}

namespace {

// What stands at a path for the real-file table, made in `dir`.
enum class Thing { Missing, DanglingLink, PlainFile, Directory, Fifo, DevNull, HeldPty };

} // namespace

Q_DECLARE_METATYPE(Thing)

void TestPortKeeper::wordsOnRealFiles_data() {
    QTest::addColumn<Thing>("thing");
    QTest::addColumn<ErrorKind>("kind");
    QTest::newRow("missing") << Thing::Missing << ErrorKind::NoSuchDevice;
    QTest::newRow("dangling link") << Thing::DanglingLink << ErrorKind::NoSuchDevice;
    QTest::newRow("plain file") << Thing::PlainFile << ErrorKind::NotSerial;
    QTest::newRow("directory") << Thing::Directory << ErrorKind::NotSerial;
    QTest::newRow("FIFO") << Thing::Fifo << ErrorKind::NotSerial;
    QTest::newRow("/dev/null") << Thing::DevNull << ErrorKind::NotSerial;
    // Held by this test itself, which its lock file names.
    QTest::newRow("pty held by another program") << Thing::HeldPty << ErrorKind::InUse;
}

void TestPortKeeper::wordsOnRealFiles() {
    QFETCH(Thing, thing);
    QFETCH(ErrorKind, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("com1"));
    PtyPair pty;
    linklayer::QSerialDevice holder;
    switch (thing) {
    case Thing::Missing:
        break;
    case Thing::DanglingLink:
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), path));
        break;
    case Thing::PlainFile: {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        break;
    }
    case Thing::Directory:
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("com1")));
        break;
    case Thing::Fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Thing::DevNull:
        path = QStringLiteral("/dev/null");
        break;
    case Thing::HeldPty:
        QVERIFY(pty.isOpen());
        path = pty.slavePath();
        QVERIFY(holder.open(path, linklayer::LineSettings{}));
        break;
    }
    RecordingMessages messages;
    panel::PanelWindow window(
        std::make_unique<linklayer::QSerialDevice>(), [&](int) { return path; }, messages);
    window.start();
    QCOMPARE(window.line.errorKind(), kind);
    QVERIFY(!window.line.errorText().isEmpty());
    qInfo("%s: %s", qPrintable(path), qPrintable(window.line.errorText()));
    // A held port names the program of its lock file, this test itself, and the lock file.
    linklayer::PortHolder named;
    if (thing == Thing::HeldPty) {
        QFile comm(QStringLiteral("/proc/self/comm"));
        QVERIFY(comm.open(QIODevice::ReadOnly));
        named = {QCoreApplication::applicationPid(),
                 QString::fromLocal8Bit(comm.readAll().trimmed()), linklayer::lockFilePath(path)};
    }
    QCOMPARE(window.line.holder(), named);
    QCOMPARE(messages.shown, QStringList{wording::Wording::portError(
                                 1, path, kind, window.line.errorText(), 9600, named)});
    QVERIFY(window.ui.portList->toolTip().startsWith(QStringLiteral("Com1: ") + path));
    if (thing == Thing::HeldPty) {
        QVERIFY(holder.isOpen()); // the program that holds it keeps it
    }
}

void TestPortKeeper::permissionDeniedOnRealPty() {
    // A pty's slave belongs to the user who made it, with no access for others; an account of no
    // group (nobody) is refused. Needs root to become that account.
    if (::geteuid() != 0) {
        QSKIP("needs root, to run the probe as another user");
    }
    const QString probe = qEnvironmentVariable("FP0OPENPROBE");
    QVERIFY2(QFile::exists(probe), "FP0OPENPROBE must name fp0openprobe");
    PtyPair pty;
    QVERIFY(pty.isOpen());
    QVERIFY(::chmod(QFile::encodeName(pty.slavePath()).constData(), 0600) == 0);
    QProcess p;
    p.start(QStringLiteral("setpriv"),
            {"--reuid=65534", "--regid=65534", "--clear-groups", "--", probe, pty.slavePath()});
    QVERIFY(p.waitForFinished(10000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    QVERIFY2(p.exitCode() == 1, qPrintable(out + QString::fromLocal8Bit(p.readAllStandardError())));
    // The words of the cause, then the device layer's own text.
    const QString head =
        wording::Wording::portError(1, pty.slavePath(), ErrorKind::PermissionDenied, QString());
    QVERIFY2(out.startsWith(head) && out.size() > head.size(), qPrintable(out));
}

void TestPortKeeper::heldByAnotherUsersProgram() {
    // Another user's program holds the port by its lock file, on a device this account may not
    // open either: QSerialPort stops at the lock, so the box says in use and names the holder,
    // not "no permission". Needs root, to run the probe as another user (nobody).
    if (::geteuid() != 0) {
        QSKIP("needs root, to run the probe as another user");
    }
    const QString probe = qEnvironmentVariable("FP0OPENPROBE");
    QVERIFY2(QFile::exists(probe), "FP0OPENPROBE must name fp0openprobe");
    PtyPair pty;
    QVERIFY(pty.isOpen());
    QVERIFY(::chmod(QFile::encodeName(pty.slavePath()).constData(), 0600) == 0);
    const QString lockPath = linklayer::lockFilePath(pty.slavePath());
    QVERIFY(!lockPath.isEmpty() && !QFile::exists(lockPath));
    const auto removeLock = qScopeGuard([&] { QFile::remove(lockPath); });
    QProcess holder; // the other user's program: waits on its stdin until the test closes it
    holder.start(QStringLiteral("cat"), QStringList{});
    QVERIFY(holder.waitForStarted());
    {
        QFile lock(lockPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        // As QLockFile writes it: PID, program, host. A lock of this host whose PID runs
        // another program than the one named passes for stale.
        lock.write(QByteArray::number(holder.processId()) + "\ncat\n" +
                   QSysInfo::machineHostName().toUtf8() + '\n');
    }
    QProcess p;
    p.start(QStringLiteral("setpriv"),
            {"--reuid=65534", "--regid=65534", "--clear-groups", "--", probe, pty.slavePath()});
    QVERIFY(p.waitForFinished(10000));
    const QString out = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    QVERIFY2(p.exitCode() == 1, qPrintable(out + QString::fromLocal8Bit(p.readAllStandardError())));
    const QString head = wording::Wording::portError(
        1, pty.slavePath(), ErrorKind::InUse, QString(), 9600,
        linklayer::PortHolder{holder.processId(), QStringLiteral("cat"), {}});
    QVERIFY2(out.startsWith(head), qPrintable(out));
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(5000));
}

QTEST_MAIN(TestPortKeeper)
#include "test_portkeeper.moc"
