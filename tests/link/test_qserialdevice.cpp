// The host serial device on a real pty, the test playing the far end: replies reach the reader
// whole and at once, however the characters trickle in, and the reader stays deaf only while
// no reply could be complete.

#include "link/qserialdevice.h"
#include "support/ptypair.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>
#endif
#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>
#endif

using namespace linklayer;

namespace {

const QByteArray kFrame = "%01#RCCX000000000D\r"; // 19 characters
const QByteArray kReply = "%01$RC000011\r";       // 13 characters

struct Line {
    PtyPair pty;
    QSerialDevice device;
    QByteArray received;
    int wakeUps = 0;

    bool open(const LineSettings& settings = {}) {
        QObject::connect(&device, &LineDevice::readyRead, [this] {
            received += device.readAll();
            ++wakeUps;
        });
        return pty.isOpen() && device.open(pty.slavePath(), settings);
    }
    // The frame goes out with its reply's length awaited, as the control sets it.
    void send() {
        device.setWakeThreshold(int(kReply.size()));
        device.write(kFrame);
    }
    // Runs a real event loop (the QTRY macros sleep between passes, which makes timers late).
    bool waitForReply() {
        QSignalSpy readable(&device, &LineDevice::readyRead);
        while (received.size() < kReply.size()) {
            if (!readable.wait(5000)) {
                return false;
            }
        }
        return received == kReply;
    }
};

// Answers as a PLC on a 9600 baud line would, or slower: `waitMs` after the frame came (its line
// time and a scan), `reply` one character every `gapMs` (a character takes 1.15 ms at 9600 8O1).
void AnswerAfterScan(PtyPair& pty, int waitMs, int gapMs, const QByteArray& reply = kReply) {
    if (pty.read(2000, int(kFrame.size())).size() != kFrame.size()) {
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(waitMs));
    for (char c : reply) {
        pty.write(QByteArray(1, c));
        std::this_thread::sleep_for(std::chrono::milliseconds(gapMs));
    }
}

// Answers as a PLC on a line of `characterNs` a character: once the frame has crossed the line
// and a scan has passed, each character of the reply when its stop bit is through. False when
// this thread fell behind by a third of a character or more (a loaded machine): the exchange
// then shows nothing of the reader.
bool AnswerAtCharacterTimes(PtyPair& pty, qint64 characterNs, int scanMs) {
    using namespace std::chrono;
#ifdef Q_OS_LINUX
    // The default slack of a sleep (50 us) is a good part of a character at a fast rate.
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
#endif
    if (pty.read(2000, int(kFrame.size())).size() != kFrame.size()) {
        return false;
    }
    const auto start =
        steady_clock::now() + nanoseconds(characterNs * kFrame.size()) + milliseconds(scanMs);
    bool kept = true;
    for (qsizetype i = 0; i < kReply.size(); ++i) {
        const auto due = start + nanoseconds(characterNs * (i + 1));
        std::this_thread::sleep_until(due);
        kept = kept && steady_clock::now() - due < nanoseconds(characterNs / 3);
        pty.write(kReply.mid(i, 1));
    }
    return kept;
}

} // namespace

class TestQSerialDevice : public QObject {
    Q_OBJECT
private slots:
    void replyAtLinePaceComesWhole_data();
    void replyAtLinePaceComesWhole();
    void replyBehindLongScanIsSleptThrough();
    void shorterReplyIsHeardOnceItStops();
    void replyReadAtSpellEndIsDroppedIfNotTaken();
    void restOfReplyIsSleptThroughAtFastRate();
    void peerFasterThanLineIsHeardThroughout();
    void newWaitEndsQuietSpell();
    void wakeThresholdKeepsTheLineSettings_data();
    void wakeThresholdKeepsTheLineSettings();
    void settingsRefusedByPty();
    void readinessSeenBeforeADropIsNoLoss();
    void secondOpenIsInUse();
    void lockFileNamesTheHolder();
};

void TestQSerialDevice::replyAtLinePaceComesWhole_data() {
    QTest::addColumn<int>("gapMs");
    QTest::newRow("at the line's pace") << 2;
    QTest::newRow("trickling") << 15;
}

void TestQSerialDevice::replyAtLinePaceComesWhole() {
    QFETCH(int, gapMs);
    Line line;
    QVERIFY(line.open());
    for (int exchange = 0; exchange < 3; ++exchange) {
        line.received.clear();
        line.wakeUps = 0;
        std::thread peer([&] { AnswerAfterScan(line.pty, 24, gapMs); });
        line.send();
        // Nothing can be complete before frame and reply have crossed the line.
        QVERIFY(!line.device.isListening());
        QVERIFY(line.waitForReply());
        peer.join();
        QCOMPARE(line.wakeUps, 1); // the whole reply in one wake-up
        QVERIFY(line.device.isListening());
    }
}

void TestQSerialDevice::replyBehindLongScanIsSleptThrough() {
    // A PLC whose scan outlasts the frame's and the reply's line time (about 36 ms here): while
    // nothing of the reply has come the device goes on sleeping, rather than be woken by the
    // driver at every character once the reply begins. The reply still comes whole, in one.
    Line line;
    QVERIFY(line.open());
    line.received.clear();
    std::thread peer([&] { AnswerAfterScan(line.pty, 300, 2); });
    line.send();
    QTest::qWait(90); // past the first spells, before the reply
    const bool listeningInScan = line.device.isListening();
    QVERIFY(line.waitForReply());
    peer.join();
    QVERIFY(!listeningInScan);
    QCOMPARE(line.wakeUps, 1);
}

void TestQSerialDevice::shorterReplyIsHeardOnceItStops() {
    // An error reply (9 characters) where a longer normal one is awaited: once what came stops
    // growing it is handed up, not slept on until the wait ends.
    const QByteArray error = "%01!5355\r";
    Line line;
    QVERIFY(line.open());
    line.device.setExpectedCharacters(int(kReply.size()));
    line.device.setWakeThreshold(int(error.size()));
    std::thread peer([&] { AnswerAfterScan(line.pty, 2, 2, error); });
    line.device.write(kFrame);
    QSignalSpy readable(&line.device, &LineDevice::readyRead);
    while (line.received.size() < error.size() && readable.wait(2000)) {
    }
    peer.join();
    QCOMPARE(line.received, error);
}

void TestQSerialDevice::replyReadAtSpellEndIsDroppedIfNotTaken() {
    // The reply is whole when the spell ends (24 ms of scan, the spell ends some 34 ms after the
    // write): the device reads it there and then. A listener that does not take it leaves it to
    // the next drop, which must hand it over like any other input.
    PtyPair pty;
    QSerialDevice device;
    QVERIFY(device.open(pty.slavePath(), LineSettings{}));
    QSignalSpy readable(&device, &LineDevice::readyRead);
    device.setWakeThreshold(int(kReply.size()));
    std::thread peer([&] { AnswerAfterScan(pty, 24, 0); });
    device.write(kFrame);
    const bool heard = readable.wait(2000);
    peer.join();
    QVERIFY(heard);
    QCOMPARE(device.discardInput(), kReply);
    QCOMPARE(device.readAll(), QByteArray());
}

void TestQSerialDevice::restOfReplyIsSleptThroughAtFastRate() {
    // At 38400 baud a 2 ms scan leaves the reply half there when the first spell ends. The device
    // sleeps through what is still to come but its last character, so all but that one is handed
    // up at once although the wake threshold is an error reply's nine characters, and the last
    // one as it comes. Listening instead, the device hands up nine, and then the rest.
    LineSettings fast;
    fast.baudRate = 38400;
    const qint64 characterNs = 11 * 1'000'000'000LL / fast.baudRate;
    Line line;
    QVERIFY(line.open(fast));
    line.device.setExpectedCharacters(int(kReply.size()));
    int paced = 0;
    int slept = 0;
    for (int exchange = 0; exchange < 40 && paced < 10; ++exchange) {
        line.received.clear();
        bool kept = false;
        std::thread peer([&] { kept = AnswerAtCharacterTimes(line.pty, characterNs, 2); });
        line.device.setWakeThreshold(9);
        line.device.write(kFrame);
        // As the exchange does: after part of a reply, wait for the rest of it.
        QSignalSpy readable(&line.device, &LineDevice::readyRead);
        qsizetype first = 0;
        while (line.received.size() < kReply.size() && readable.wait(2000)) {
            first = first > 0 ? first : line.received.size();
            line.device.setWakeThreshold(int(kReply.size() - line.received.size()));
        }
        peer.join();
        QCOMPARE(line.received, kReply);
        if (kept) {
            ++paced;
            slept += first >= kReply.size() - 1 ? 1 : 0;
        }
    }
    if (paced < 10) {
        QSKIP("this machine kept the test's peer from the line's pace");
    }
    // A wake-up a little early now and then finds one character fewer.
    QVERIFY2(slept >= 7, qPrintable(QStringLiteral("%1 of 10 slept through").arg(slept)));
}

void TestQSerialDevice::peerFasterThanLineIsHeardThroughout() {
    Line line;
    QVERIFY(line.open());
    // A reply there at once, long before a line could have carried it, gives the peer away.
    // (A quiet spell that ended late proves nothing, so a busy machine may need a few.)
    bool heardThroughout = false;
    for (int exchange = 0; exchange < 20 && !heardThroughout; ++exchange) {
        line.received.clear();
        line.send();
        heardThroughout = line.device.isListening();
        QCOMPARE(line.pty.read(2000, int(kFrame.size())), kFrame);
        QVERIFY(line.pty.write(kReply));
        QVERIFY(line.waitForReply());
    }
    QVERIFY(heardThroughout);
    // ...so from then on the device listens throughout and a fast peer is never held up.
    for (int exchange = 0; exchange < 3; ++exchange) {
        line.received.clear();
        line.send();
        QVERIFY(line.device.isListening());
        QCOMPARE(line.pty.read(2000, int(kFrame.size())), kFrame);
        QVERIFY(line.pty.write(kReply));
        QVERIFY(line.waitForReply());
    }
    // A new open knows nothing of the last one's peer.
    line.device.close();
    QVERIFY(line.device.open(line.pty.slavePath(), LineSettings{}));
    line.send();
    QVERIFY(!line.device.isListening());
}

void TestQSerialDevice::newWaitEndsQuietSpell() {
    Line line;
    QVERIFY(line.open());
    line.send();
    QVERIFY(!line.device.isListening());
    // A timed-out wait followed by another frame, or a reply read in part: listen at once.
    line.device.setWakeThreshold(9);
    QVERIFY(line.device.isListening());
    line.send();
    QVERIFY(!line.device.isListening());
    line.device.close();
    QVERIFY(!line.device.isListening());
}

void TestQSerialDevice::wakeThresholdKeepsTheLineSettings_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<speed_t>("speed");
    QTest::newRow("9600") << 9600 << speed_t{B9600};
    QTest::newRow("115200") << 115200 << speed_t{B115200};
}

void TestQSerialDevice::wakeThresholdKeepsTheLineSettings() {
    // The device sets VMIN from the settings it read once after the open: each change must leave
    // the rest of them as the open made them, and a lower count must hold at once (a VMIN above
    // what the wait needs holds its reply back).
    QFETCH(int, baud);
    QFETCH(speed_t, speed);
    Line line;
    LineSettings settings;
    settings.baudRate = baud;
    QVERIFY(line.open(settings));
    const int fd = ::open(QFile::encodeName(line.pty.slavePath()).constData(), O_RDWR | O_NOCTTY);
    QVERIFY(fd >= 0);
    const auto closeFd = qScopeGuard([fd] { ::close(fd); });
    auto driver = [fd] {
        termios t{};
        tcgetattr(fd, &t);
        return t;
    };
    const termios opened = driver();
    for (const int count : {5, 13, 3, 29, 9, 1}) {
        line.device.setWakeThreshold(count);
        const termios now = driver();
        QVERIFY2(now.c_cc[VMIN] >= 1 && now.c_cc[VMIN] <= count,
                 qPrintable(QString::number(count)));
        QCOMPARE(now.c_cc[VTIME], cc_t{0});
        QCOMPARE(cfgetospeed(&now), speed);
        QCOMPARE(now.c_cflag, opened.c_cflag);
        QCOMPARE(now.c_iflag, opened.c_iflag);
        QCOMPARE(now.c_lflag, opened.c_lflag);
    }
    // An exchange over it still goes as before.
    std::thread peer([&] { AnswerAfterScan(line.pty, 2, 0); });
    line.send();
    QVERIFY(line.waitForReply());
    peer.join();
    QCOMPARE(driver().c_cflag, opened.c_cflag);
}

void TestQSerialDevice::readinessSeenBeforeADropIsNoLoss() {
    // The event loop's poll saw the port readable, and in the same pass the send tick dropped
    // what waited before the port's own notifier ran: its read then finds nothing. That is no
    // lost line.
    PtyPair pty;
    QVERIFY(pty.isOpen());
    QSerialDevice device;
    QVERIFY(device.open(pty.slavePath(), LineSettings{}));
    QSignalSpy failed(&device, &LineDevice::failed);
    QVERIFY(pty.write(kReply));
    QTest::qWait(20); // the reply is in the driver
    QCOMPARE(device.discardInput(), kReply);
    // The notifier's stale turn, as the event loop would give it.
    const auto staleTurn = [&device] {
        for (auto* n : device.findChildren<QSocketNotifier*>()) {
            if (n->type() == QSocketNotifier::Read && n->isEnabled()) {
                QEvent act(QEvent::SockAct);
                QCoreApplication::sendEvent(n, &act);
            }
        }
    };
    staleTurn();
    QCOMPARE(failed.size(), 0);
    QVERIFY(device.isOpen());
    // And the line goes on: the next reply is heard.
    QSignalSpy readable(&device, &LineDevice::readyRead);
    QVERIFY(pty.write(kReply));
    QVERIFY(readable.wait(2000));
    QCOMPARE(device.readAll(), kReply);
    // A port that keeps reading nothing where the loop saw something is not taken for a sound
    // one for ever: its errors would come without end.
    for (int i = 0; i < 4; ++i) {
        staleTurn();
    }
    QCOMPARE(failed.size(), 1);
}

void TestQSerialDevice::settingsRefusedByPty() {
    // The window's settings are fixed and a pty takes them; a baud rate of 0 it does not.
    PtyPair pty;
    QVERIFY(pty.isOpen());
    QSerialDevice device;
    LineSettings bad;
    bad.baudRate = 0;
    QVERIFY(!device.open(pty.slavePath(), bad));
    QCOMPARE(device.errorKind(), ErrorKind::SettingsRefused);
    QVERIFY(device.open(pty.slavePath(), LineSettings{}));
    QCOMPARE(device.errorKind(), ErrorKind::None);
}

void TestQSerialDevice::secondOpenIsInUse() {
    // A second program on the port is refused, by the port's lock file (and, for other users than
    // root, by the exclusive open), and the first keeps its line.
    PtyPair pty;
    QVERIFY(pty.isOpen());
    QTemporaryDir dir;
    const QString link = dir.filePath(QStringLiteral("com1"));
    QVERIFY(QFile::link(pty.slavePath(), link));
    QSerialDevice first;
    QVERIFY(first.open(link, LineSettings{}));
    QSerialDevice second;
    QVERIFY(!second.open(link, LineSettings{}));
    QCOMPARE(second.errorKind(), ErrorKind::InUse);
    QCOMPARE(second.holder().pid, QCoreApplication::applicationPid()); // this very process
    QVERIFY(first.isOpen());
    QSignalSpy readable(&first, &LineDevice::readyRead);
    QVERIFY(pty.write(kReply));
    QVERIFY(readable.wait(2000));
    QCOMPARE(first.readAll(), kReply);
    first.write(kFrame);
    QCOMPARE(pty.read(2000, int(kFrame.size())), kFrame);
}

void TestQSerialDevice::lockFileNamesTheHolder() {
    // Another program's lock file on the port, as another user's panel leaves it: the port is in
    // use by that process, named with its PID; once the process is gone, the stale file is taken
    // over and the port opens.
    PtyPair pty;
    QVERIFY(pty.isOpen());
    const QString lockPath = lockFilePath(pty.slavePath());
    QVERIFY(!lockPath.isEmpty());
    QVERIFY(!QFile::exists(lockPath));
    const auto removeLock = qScopeGuard([&] { QFile::remove(lockPath); });
    QProcess holder; // waits on its stdin until the test closes it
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
    QSerialDevice device;
    QVERIFY(!device.open(pty.slavePath(), LineSettings{}));
    QCOMPARE(device.errorKind(), ErrorKind::InUse);
    QCOMPARE(device.holder(), (PortHolder{holder.processId(), QStringLiteral("cat"), lockPath}));

    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(5000));
    QVERIFY2(device.open(pty.slavePath(), LineSettings{}), qPrintable(device.errorString()));
    QCOMPARE(device.holder(), PortHolder{});
}

QTEST_GUILESS_MAIN(TestQSerialDevice)
#include "test_qserialdevice.moc"
