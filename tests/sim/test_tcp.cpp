// fp0sim serving MEWTOCOL on a TCP port: paced as on a pty, each reply in one piece for a
// client that takes it in one read (--tcp-packing reply), a request split across segments,
// one client at a time with a newer one taking over, a client coming back, the hang-up fault,
// a simulator stopped and continued under its clients, and one out of descriptors.

#include "sim/responder.h"
#include "support/monotonic.h"
#include "support/procstat.h"
#include "support/serialend.h"
#include "support/simprocess.h"

#include <QDir>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <cstring>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

const QByteArray kStatus = "%01#RT01\r";
const QByteArray kStatusReply = "%01$RT402303810000000009\r";

// A connected client; null if the connection failed.
std::unique_ptr<SerialEnd> connectTo(const sim::SimProcess& sim) {
    const bool v6 = sim.tcpHost().contains(QLatin1Char(':'));
    sockaddr_storage address{};
    socklen_t size = 0;
    if (v6) {
        auto* a = reinterpret_cast<sockaddr_in6*>(&address);
        a->sin6_family = AF_INET6;
        a->sin6_port = htons(sim.tcpPort());
        inet_pton(AF_INET6, sim.tcpHost().toLatin1().constData(), &a->sin6_addr);
        size = sizeof *a;
    } else {
        auto* a = reinterpret_cast<sockaddr_in*>(&address);
        a->sin_family = AF_INET;
        a->sin_port = htons(sim.tcpPort());
        inet_pton(AF_INET, sim.tcpHost().toLatin1().constData(), &a->sin_addr);
        size = sizeof *a;
    }
    const int fd = ::socket(v6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), size) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return nullptr;
    }
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return std::make_unique<SerialEnd>(fd);
}

// Descriptor numbers below `limit` that a process has open (one inherited above its limit
// takes no place of those it can open).
int openDescriptors(qint64 pid, int limit) {
    int n = 0;
    for (const QString& name :
         QDir(QStringLiteral("/proc/%1/fd").arg(pid))
             .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
        n += name.toInt() < limit ? 1 : 0;
    }
    return n;
}

// A control client that only connects: it takes one of the simulator's descriptors.
int holdControlConnection(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = path.toLocal8Bit();
    std::memcpy(address.sun_path, name.constData(),
                std::min(sizeof address.sun_path - 1, size_t(name.size())));
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What one read takes once something has come, as a client that reads a reply in one call
// does, and when; empty at the timeout.
struct OneRead {
    QByteArray bytes;
    qint64 atUs = 0;
};
OneRead readOnce(int fd, int timeoutMs) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) {
        return {};
    }
    char buffer[512];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    return {QByteArray(buffer, std::max<ssize_t>(n, 0)), monotonicUs()};
}

// A frame with its check code and CR.
QByteArray framed(const QByteArray& text) {
    return text + QByteArray::fromStdString(sim::checkCode(text.toStdString())) + '\r';
}

// Until the simulator has taken `n` clients in all.
bool waitForConnections(sim::SimProcess& sim, int n) {
    const QString wanted = QStringLiteral("ok %1").arg(n);
    for (int i = 0; i < 500; ++i) {
        if (sim.command(QStringLiteral("get connections")) == wanted) {
            return true;
        }
        QThread::msleep(5);
    }
    return false;
}

} // namespace

class TestTcp : public QObject {
    Q_OBJECT
private slots:
    void servesPacedAsOnAPty();
    void packedRepliesComeWholeInOneRead_data();
    void packedRepliesComeWholeInOneRead();
    void requestSplitAcrossSegments();
    void newerClientTakesOver();
    void clientComesBack();
    void hangupClosesTheConnection();
    void stoppedAndContinued();
    void listensOnIpv6();
    void descriptorsUsedUpDoNotSpin();
};

void TestTcp::servesPacedAsOnAPty() {
    sim::SimProcess sim(sim::SimProcess::Launch::onTcp(QStringLiteral("0")));
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    QVERIFY(sim.slavePath().startsWith(QLatin1String("tcp://127.0.0.1:")));
    QVERIFY(sim.tcpPort() != 0);
    QCOMPARE(sim.command(QStringLiteral("get pty")), QStringLiteral("ok ") + sim.slavePath());
    const auto client = connectTo(sim);
    QVERIFY(client);
    const qint64 sent = client->write(kStatus);
    const Arrival reply = client->read(2000);
    QCOMPARE(reply.bytes, kStatusReply);
    // Paced: a character at a time, each a segment of its own, and never early.
    const double lineUs = double(kStatus.size() + kStatusReply.size() - 1) * 11e6 / 9600;
    qInfo("TCP reply complete %.2f ms after the request (line %.2f ms), in %d reads",
          double(reply.lastUs - sent) / 1000, lineUs / 1000, reply.reads);
    QVERIFY(double(reply.lastUs - sent) >= lineUs - 1000);
    QVERIFY(reply.reads >= kStatusReply.size() / 2);
}

void TestTcp::packedRepliesComeWholeInOneRead_data() {
    QTest::addColumn<int>("baud");
    QTest::addColumn<QByteArray>("request");
    QTest::addColumn<QString>("fault"); // a control line, or empty
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("copies");     // how often the reply comes
    QTest::addColumn<double>("extraMs"); // on top of the line's time, by the fault
    const QByteArray dt = framed("%01$RD" + QByteArray("0000").repeated(5));
    const QByteArray refused = framed("%01!40");
    QTest::newRow("status, 9600") << 9600 << kStatus << QString() << kStatusReply << 1 << 0.0;
    QTest::newRow("DT0-DT4, 9600")
        << 9600 << framed("%01#RDD0000000004") << QString() << dt << 1 << 0.0;
    QTest::newRow("error reply, 9600")
        << 9600 << QByteArray("%01#RT00\r") << QString() << refused << 1 << 0.0;
    QTest::newRow("status, 115200") << 115200 << kStatus << QString() << kStatusReply << 1 << 0.0;
    // A fault's shaping moves the one write to the last character's time.
    QTest::newRow("trickled, 9600") << 9600 << kStatus << QStringLiteral("fault trickle 4")
                                    << kStatusReply << 1 << 4.0 * double(kStatusReply.size() - 1);
    QTest::newRow("delayed, 115200")
        << 115200 << kStatus << QStringLiteral("fault delay 30") << kStatusReply << 1 << 30.0;
    // The copy is a transmission of its own, whole too.
    QTest::newRow("repeated, 9600")
        << 9600 << kStatus << QStringLiteral("fault repeat 20") << kStatusReply << 2 << 0.0;
}

void TestTcp::packedRepliesComeWholeInOneRead() {
    QFETCH(int, baud);
    QFETCH(QByteArray, request);
    QFETCH(QString, fault);
    QFETCH(QByteArray, reply);
    QFETCH(int, copies);
    QFETCH(double, extraMs);
    sim::SimProcess sim(sim::SimProcess::Launch::onTcp(
        QStringLiteral("0"), {QStringLiteral("--tcp-packing"), QStringLiteral("reply"),
                              QStringLiteral("--baud"), QString::number(baud)}));
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    const auto client = connectTo(sim);
    QVERIFY(client);
    if (!fault.isEmpty()) {
        QCOMPARE(sim.command(fault), QStringLiteral("ok"));
    }
    // Each call a fresh request, as a client library makes them: the reply must be whole at
    // the first read, and no sooner than the line could have carried request and reply (the
    // default scan of 2 ms included; 1 ms of slack for the clocks).
    const double charMs = 11.0 * 1000 / baud;
    const double lineMs = double(request.size() + reply.size()) * charMs + 2 + extraMs;
    const qint64 sent = client->write(request);
    qint64 previousUs = sent;
    for (int i = 0; i < copies; ++i) {
        const OneRead got = readOnce(client->fd(), 3000);
        QCOMPARE(got.bytes, reply);
        const double ms = double(got.atUs - sent) / 1000;
        qInfo("reply %d whole in one read %.2f ms after the request (line %.2f ms)", i + 1, ms,
              lineMs);
        QVERIFY2(ms >= lineMs - 1, qPrintable(QStringLiteral("%1 ms").arg(ms)));
        if (i > 0) {
            // A copy comes a reply's length after the one before it, and the pause after.
            QVERIFY(double(got.atUs - previousUs) / 1000 >= 20 + double(reply.size()) * charMs - 1);
        }
        previousUs = got.atUs;
    }
    QVERIFY(client->readFor(50).bytes.isEmpty());
    // The trace gives the one write as both the first and the last byte's.
    const auto trace = sim.trace();
    QCOMPARE(trace.size(), 1 + copies);
    QCOMPARE(trace[1].firstUs, trace[1].lastUs);
}

void TestTcp::requestSplitAcrossSegments() {
    sim::SimProcess sim(
        sim::SimProcess::Launch::onTcp(QStringLiteral("0"), {QStringLiteral("--no-pacing")}));
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    const auto client = connectTo(sim);
    QVERIFY(client);
    // Noise, then a frame in two segments with the start of the next joined to its end.
    client->write("xx%01#RD");
    QVERIFY(client->readFor(100).bytes.isEmpty());
    client->write("D0000000000**\r%01#RT");
    const QByteArray dt = "%01$RD0000" + QByteArray::fromStdString(sim::checkCode("%01$RD0000"));
    QCOMPARE(client->read(2000).bytes, dt + '\r');
    client->write("01\r");
    QCOMPARE(client->read(2000).bytes, kStatusReply);
    QCOMPARE(sim.rxCount(), 2);
}

void TestTcp::newerClientTakesOver() {
    sim::SimProcess sim(
        sim::SimProcess::Launch::onTcp(QStringLiteral("0"), {QStringLiteral("--no-pacing")}));
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    const auto first = connectTo(sim);
    QVERIFY(first);
    first->write(kStatus);
    QCOMPARE(first->read(2000).bytes, kStatusReply);
    const auto second = connectTo(sim);
    QVERIFY(second);
    QVERIFY(waitForConnections(sim, 2));
    // The older one is closed; the line is the newer one's.
    first->read(2000);
    QVERIFY(first->hungUp());
    second->write(kStatus);
    QCOMPARE(second->read(2000).bytes, kStatusReply);
}

void TestTcp::clientComesBack() {
    sim::SimProcess sim(
        sim::SimProcess::Launch::onTcp(QStringLiteral("0"), {QStringLiteral("--no-pacing")}));
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    for (int round = 1; round <= 3; ++round) {
        // Each goes away with half a frame unanswered; the next is served as the first was.
        auto client = connectTo(sim);
        QVERIFY(client);
        client->write(kStatus + "%01#RDD0000");
        QCOMPARE(client->read(2000).bytes, kStatusReply);
        QVERIFY(waitForConnections(sim, round));
    }
    QVERIFY(sim.isRunning());
}

void TestTcp::hangupClosesTheConnection() {
    sim::SimProcess sim(
        sim::SimProcess::Launch::onTcp(QStringLiteral("0"), {QStringLiteral("--no-pacing")}));
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    const auto client = connectTo(sim);
    QVERIFY(client);
    QVERIFY(sim.armFault({sim::Fault::Hangup}));
    client->write(kStatus);
    QCOMPARE(client->read(2000).bytes, kStatusReply.left(12));
    client->read(2000);
    QVERIFY(client->hungUp());
    QCOMPARE(sim.command(QStringLiteral("get hangups")), QStringLiteral("ok 1"));
    const auto again = connectTo(sim);
    QVERIFY(again);
    again->write(kStatus);
    QCOMPARE(again->read(2000).bytes, kStatusReply);
}

void TestTcp::stoppedAndContinued() {
    sim::SimProcess sim(sim::SimProcess::Launch::onTcp(QStringLiteral("0")));
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    const auto client = connectTo(sim);
    QVERIFY(client);
    QVERIFY(waitForConnections(sim, 1));
    const pid_t pid = pid_t(sim.processId());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    client->write(kStatus);
    // A frozen peer: the connection stays, nothing comes.
    QVERIFY(client->readFor(300).bytes.isEmpty());
    QVERIFY(!client->hungUp());
    // A client that connects meanwhile waits in the queue, and takes the line once it runs.
    const auto newer = connectTo(sim);
    QVERIFY(newer);
    QCOMPARE(::kill(pid, SIGCONT), 0);
    newer->write(kStatus);
    QCOMPARE(newer->read(3000).bytes, kStatusReply);
    client->read(2000);
    QVERIFY(client->hungUp());
    QVERIFY(sim.isRunning());
}

void TestTcp::listensOnIpv6() {
    const int probe = ::socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 loopback{};
    loopback.sin6_family = AF_INET6;
    loopback.sin6_addr = in6addr_loopback;
    const bool haveIpv6 =
        probe >= 0 && ::bind(probe, reinterpret_cast<sockaddr*>(&loopback), sizeof loopback) == 0;
    if (probe >= 0) {
        ::close(probe);
    }
    if (!haveIpv6) {
        QSKIP("no IPv6 loopback here");
    }
    sim::SimProcess sim(
        sim::SimProcess::Launch::onTcp(QStringLiteral("[::1]:0"), {QStringLiteral("--no-pacing")}));
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    QVERIFY2(sim.slavePath().startsWith(QLatin1String("tcp://[::1]:")),
             qPrintable(sim.slavePath()));
    QCOMPARE(sim.tcpHost(), QStringLiteral("::1"));
    const auto client = connectTo(sim);
    QVERIFY(client);
    client->write(kStatus);
    QCOMPARE(client->read(2000).bytes, kStatusReply);
}

void TestTcp::descriptorsUsedUpDoNotSpin() {
    constexpr int kDescriptors = 16;
    sim::SimProcess::Launch launch =
        sim::SimProcess::Launch::onTcp(QStringLiteral("0"), {QStringLiteral("--no-pacing")});
    launch.keepStderr = true;
    launch.inChild = [] {
        const rlimit limit{kDescriptors, kDescriptors};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    };
    sim::SimProcess sim(launch);
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    const qint64 pid = sim.processId();
    // Control clients take every descriptor it has left.
    std::vector<int> held;
    auto release = qScopeGuard([&held] {
        for (int fd : held) {
            ::close(fd);
        }
    });
    // Our own control connection answered, so that it is among those counted.
    QCOMPARE(sim.command(QStringLiteral("mode")), QStringLiteral("ok run"));
    const int open = openDescriptors(pid, kDescriptors);
    for (int free = kDescriptors - open; free > 0; --free) {
        held.push_back(holdControlConnection(sim.controlPath()));
        QVERIFY(held.back() >= 0);
    }
    const int full = open + int(held.size());
    for (int i = 0; i < 500 && openDescriptors(pid, kDescriptors) < full; ++i) {
        QThread::msleep(5);
    }
    QCOMPARE(openDescriptors(pid, kDescriptors), full);

    // A TCP client now waits in the queue, and the listening socket stays readable.
    const auto client = connectTo(sim);
    QVERIFY(client);
    QThread::msleep(200); // for it to run into the limit
    const double before = cpuSeconds(pid);
    QThread::msleep(1000);
    const double cpu = cpuSeconds(pid) - before;
    qInfo("a TCP client queued with no descriptor free: %.3f s of CPU in 1 s", cpu);
    QVERIFY(before >= 0);
    QVERIFY2(cpu < 0.2, "fp0sim spins on a TCP client it has no descriptor for");
    QCOMPARE(sim.command(QStringLiteral("get connections")), QStringLiteral("ok 0"));

    // A descriptor freed: the client is taken and served.
    ::close(held.back());
    held.pop_back();
    client->write(kStatus);
    QCOMPARE(client->read(5000).bytes, kStatusReply);
    const QByteArray errors = sim.standardError();
    QCOMPARE(errors.count("cannot take a TCP client"), 1);
}

QTEST_APPLESS_MAIN(TestTcp)
#include "test_tcp.moc"
