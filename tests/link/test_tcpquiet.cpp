// The TCP device behind a device server on loopback, the test playing the server on a thread of
// its own: a peer that keeps to its serial line's time, each character in a segment of its own,
// is slept through once it has shown its pace; a peer that answers at once, as an Ethernet unit
// does, never is, also when it turns fast after a paced start.

#include "link/tcpdevice.h"

#include <QSignalSpy>
#include <QTest>

#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace serial;
using namespace std::chrono;

namespace {

const QByteArray kFrame = "%01#RCCX000000000D\r"; // 19 characters
const QByteArray kReply = "%01$RC000011\r";       // 13 characters

// Answers each frame with kReply: paced, as a serial line of `characterNs` a character behind a
// server that forwards each character as it comes (after the frame's line time and a 2 ms scan),
// or at once in one segment.
class Peer {
public:
    std::atomic<bool> paced{true};
    std::atomic<bool> keptPace{true}; // the last paced reply left on time, within a third of a
                                      // character (a loaded machine may hold this thread up)

    explicit Peer(qint64 characterNs) : characterNs_(characterNs) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
            ::listen(listen_, 1) != 0 ||
            ::getsockname(listen_, reinterpret_cast<sockaddr*>(&at), &size) != 0) {
            return;
        }
        port_ = ntohs(at.sin_port);
        thread_ = std::thread([this] { serve(); });
    }
    ~Peer() {
        ::shutdown(listen_, SHUT_RDWR);
        if (client_ >= 0) {
            ::shutdown(client_, SHUT_RDWR);
        }
        if (thread_.joinable()) {
            thread_.join();
        }
        ::close(listen_);
        if (client_ >= 0) {
            ::close(client_);
        }
    }
    QString target() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(port_); }

private:
    void serve() {
        // The default slack of a sleep (50 us) is a good part of a character at a fast rate.
        prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
        client_ = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client_ < 0) {
            return;
        }
        const int on = 1;
        ::setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        QByteArray in;
        char buffer[256];
        for (;;) {
            const ssize_t n = ::read(client_, buffer, sizeof buffer);
            if (n <= 0) {
                return;
            }
            in.append(buffer, n);
            if (!in.endsWith('\r')) {
                continue;
            }
            in.clear();
            if (!paced) {
                ::write(client_, kReply.constData(), size_t(kReply.size()));
                continue;
            }
            const auto start =
                steady_clock::now() + nanoseconds(characterNs_ * kFrame.size()) + 2ms;
            bool kept = true;
            for (qsizetype i = 0; i < kReply.size(); ++i) {
                const auto due = start + nanoseconds(characterNs_ * (i + 1));
                std::this_thread::sleep_until(due);
                kept = kept && steady_clock::now() - due < nanoseconds(characterNs_ / 3);
                ::write(client_, kReply.constData() + i, 1);
            }
            keptPace = kept;
        }
    }

    qint64 characterNs_;
    int listen_ = -1;
    int client_ = -1;
    quint16 port_ = 0;
    std::thread thread_;
};

struct Line {
    TcpDevice device;
    QByteArray received;
    int wakeUps = 0;

    bool open(const QString& target, int baud) {
        QObject::connect(&device, &SerialDevice::readyRead, [this] {
            received += device.readAll();
            ++wakeUps;
        });
        LineSettings settings;
        settings.baudRate = baud;
        QSignalSpy opened(&device, &SerialDevice::opened);
        device.open(target, settings);
        return opened.wait(3000);
    }
    // One exchange as the scheduler has it: an error reply's nine characters awaited first, then
    // the rest of a reply that has begun. Whether the device listened right after the frame went
    // out, and how long the reply took.
    struct Exchange {
        bool whole = false;
        bool listenedAtOnce = false;
        qint64 ms = 0;
    };
    Exchange exchange() {
        received.clear();
        wakeUps = 0;
        device.setExpectedCharacters(int(kReply.size()));
        device.setWakeThreshold(9);
        QElapsedTimer clock;
        clock.start();
        device.write(kFrame);
        Exchange e;
        e.listenedAtOnce = device.isListening();
        QSignalSpy readable(&device, &SerialDevice::readyRead);
        while (received.size() < kReply.size() && readable.wait(2000)) {
            device.setWakeThreshold(int(kReply.size() - received.size()));
        }
        e.ms = clock.elapsed();
        e.whole = received == kReply;
        return e;
    }
};

qint64 CharacterNs(int baud) {
    return 11 * 1'000'000'000LL / baud;
}

} // namespace

class TestTcpQuiet : public QObject {
    Q_OBJECT
private slots:
    void pacedPeerIsSleptThrough();
    void peerThatAnswersAtOnceIsNeverSleptOn();
    void peerTurningFastIsHeardAgain();
};

void TestTcpQuiet::pacedPeerIsSleptThrough() {
    // At 38400 each character comes as a segment of its own, and each would wake the reader. Once
    // three replies have come no sooner than the line could carry them, the device sleeps after
    // each frame and takes the reply in two pieces: all but the last character, then that.
    Peer peer(CharacterNs(38400));
    Line line;
    QVERIFY(line.open(peer.target(), 38400));
    for (int i = 0; i < 3; ++i) {
        const auto e = line.exchange();
        QVERIFY(e.whole);
        QVERIFY(e.listenedAtOnce); // its pace not yet shown
    }
    int paced = 0;
    int inTwo = 0;
    for (int i = 0; i < 40 && paced < 10; ++i) {
        const auto e = line.exchange();
        QVERIFY(e.whole);
        if (peer.keptPace) {
            ++paced;
            QVERIFY(!e.listenedAtOnce);
            inTwo += line.wakeUps <= 2 ? 1 : 0;
        }
    }
    if (paced < 10) {
        QSKIP("this machine kept the test's peer from the line's pace");
    }
    QVERIFY2(inTwo >= 7, qPrintable(QStringLiteral("%1 of 10 in two").arg(inTwo)));
}

void TestTcpQuiet::peerThatAnswersAtOnceIsNeverSleptOn() {
    // At 2400 baud frame and reply take 147 ms on the line; an Ethernet unit answers within a
    // millisecond, and its replies must not wait for a line it does not have.
    Peer peer(CharacterNs(2400));
    peer.paced = false;
    Line line;
    QVERIFY(line.open(peer.target(), 2400));
    for (int i = 0; i < 8; ++i) {
        const auto e = line.exchange();
        QVERIFY(e.whole);
        QVERIFY(e.listenedAtOnce);
        QVERIFY2(e.ms < 100, qPrintable(QString::number(e.ms)));
    }
}

void TestTcpQuiet::peerTurningFastIsHeardAgain() {
    // A paced peer is slept through; once a whole reply is found at the end of the first spell,
    // before a paced peer could have sent it, the device listens again.
    Peer peer(CharacterNs(9600));
    Line line;
    QVERIFY(line.open(peer.target(), 9600));
    for (int i = 0; i < 4; ++i) {
        QVERIFY(line.exchange().whole);
    }
    peer.paced = false;
    QVERIFY(line.exchange().whole); // found at the spell's end
    for (int i = 0; i < 4; ++i) {
        const auto e = line.exchange();
        QVERIFY(e.whole);
        QVERIFY(e.listenedAtOnce);
        QVERIFY2(e.ms < 20, qPrintable(QString::number(e.ms)));
    }
}

QTEST_MAIN(TestTcpQuiet)
#include "test_tcpquiet.moc"
