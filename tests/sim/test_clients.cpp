// fp0sim against its own control clients: the socket is the owner's whatever the umask, clients
// that ask without reading are dropped while the line goes on answering, and running out of
// descriptors does not make it spin; a client that shuts its sending side still gets every reply.

#include "support/procstat.h"
#include "support/serialend.h"
#include "support/simprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QScopeGuard>
#include <QTest>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <memory>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const QByteArray kStatus = "%01#RT01\r";
const QByteArray kStatusReply = "%01$RT402303810000000009\r";

// Resident memory of a process in KB, from the second field of its statm (in pages); -1 if it
// cannot be read.
qint64 residentKb(qint64 pid) {
    QFile statm(QStringLiteral("/proc/%1/statm").arg(pid));
    if (!statm.open(QIODevice::ReadOnly)) {
        return -1;
    }
    bool ok = false;
    const qint64 pages = statm.readAll().split(' ').value(1).toLongLong(&ok);
    return ok ? pages * sysconf(_SC_PAGESIZE) / 1024 : -1;
}

// The time from sending the status request to the end of its reply, in ms; -1 without one
// within 10 s (a loaded machine may be slow; a line that stopped answering never answers).
double roundTripMs(SerialEnd& line) {
    const qint64 sent = line.write(kStatus);
    const Arrival reply = line.read(10000);
    return reply.bytes == kStatusReply ? double(reply.lastUs - sent) / 1000 : -1;
}

double median(QList<double> values) {
    std::sort(values.begin(), values.end());
    return values.isEmpty() ? -1 : values[values.size() / 2];
}

int linesHolding(const QByteArray& text, const QByteArray& what) {
    int n = 0;
    for (const QByteArray& line : text.split('\n')) {
        n += line.contains(what) ? 1 : 0;
    }
    return n;
}

// A control client on a bare non-blocking socket, so that the test decides when (and whether)
// it reads.
class RawClient {
public:
    explicit RawClient(const QString& path) {
        fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = path.toLocal8Bit();
        if (fd_ < 0 || size_t(name.size()) >= sizeof address.sun_path) {
            return;
        }
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()) + 1);
        // A full queue of connections refuses at once (EAGAIN) instead of waiting.
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    bool connected() const { return connected_; }

    // Sends what the socket takes now; false once fp0sim has closed its end.
    bool send(const QByteArray& bytes) {
        const ssize_t n = ::send(fd_, bytes.constData(), size_t(bytes.size()), MSG_NOSIGNAL);
        return n >= 0 || errno == EAGAIN || errno == EINTR;
    }

    // Says it will send no more, as `nc -N` does at the end of its input.
    bool shutDownSending() { return ::shutdown(fd_, SHUT_WR) == 0; }

    // Everything up to fp0sim's closing of the connection; false if it stays open past the
    // timeout.
    bool readToEnd(QByteArray& out, int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        out = std::exchange(held_, {});
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(deadline.remainingTime())) <= 0) {
                return false;
            }
            char chunk[65536];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n == 0) {
                return true;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR) {
                return false;
            }
            out.append(chunk, std::max<ssize_t>(n, 0));
        }
    }

    // One reply line, or empty at the timeout.
    QByteArray readLine(int timeoutMs) {
        QDeadlineTimer deadline(timeoutMs);
        while (!held_.contains('\n')) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, int(deadline.remainingTime())) <= 0) {
                return {};
            }
            char chunk[4096];
            const ssize_t n = ::read(fd_, chunk, sizeof chunk);
            if (n <= 0) {
                return {};
            }
            held_.append(chunk, n);
        }
        const qsizetype end = held_.indexOf('\n');
        const QByteArray line = held_.left(end);
        held_.remove(0, end + 1);
        return line;
    }

private:
    int fd_ = -1;
    bool connected_ = false;
    QByteArray held_;
};

} // namespace

class TestClients : public QObject {
    Q_OBJECT
private slots:
    void socketIsOwnerOnly_data();
    void socketIsOwnerOnly();
    void nonReadingClientsAreDropped_data();
    void nonReadingClientsAreDropped();
    void clientThatStopsSendingGetsEveryReplyWhole();
    void descriptorsUsedUpDoNotSpin();
    void manyClientsAtOnceAreAllTaken();
};

void TestClients::socketIsOwnerOnly_data() {
    QTest::addColumn<int>("umask");
    QTest::newRow("000: anyone could write") << 0000;
    QTest::newRow("022: the usual") << 0022;
    QTest::newRow("077: the owner's already") << 0077;
    QTest::newRow("277: not even the owner could write") << 0277;
}

void TestClients::socketIsOwnerOnly() {
    QFETCH(int, umask);
    sim::SimProcess::Launch launch;
    launch.inChild = [umask] { ::umask(mode_t(umask)); };
    sim::SimProcess sim(launch);
    // Running means its own control client has connected, so the owner can.
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    struct stat st {};
    QCOMPARE(::lstat(sim.controlPath().toLocal8Bit().constData(), &st), 0);
    QVERIFY(S_ISSOCK(st.st_mode));
    QCOMPARE(st.st_mode & 07777, mode_t(0600));
    QCOMPARE(sim.command(QStringLiteral("set DT0 4242")), QStringLiteral("ok"));
}

void TestClients::nonReadingClientsAreDropped_data() {
    QTest::addColumn<int>("clients");
    QTest::newRow("one") << 1;
    QTest::newRow("three at once") << 3;
}

void TestClients::nonReadingClientsAreDropped() {
    QFETCH(int, clients);
#ifdef __SANITIZE_ADDRESS__
    // The sanitizer holds freed memory in a quarantine of 256 MB before it is used again: no
    // hold of fp0sim's own, but it would hide one. A small quarantine keeps it out of the
    // measure.
    QByteArray options = qgetenv("ASAN_OPTIONS");
    qputenv("ASAN_OPTIONS", options + (options.isEmpty() ? "" : ":") + "quarantine_size_mb=4");
    const auto restore = qScopeGuard([&options] { qputenv("ASAN_OPTIONS", options); });
#endif
    sim::SimProcess::Launch launch;
    launch.keepStderr = true;
    sim::SimProcess sim(launch);
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    SerialEnd line(sim.linkPath());
    QVERIFY2(line.isOpen(), qPrintable(line.errorString()));
    // Frames for another station are traced and not answered: 2000 of them make each `trace`
    // reply some 70 KB at once.
    QVERIFY(line.write(QByteArray("%02#RT02\r").repeated(2000)) > 0);
    QVERIFY(sim.waitForRx(2000));

    QList<double> before;
    for (int i = 0; i < 5; ++i) {
        before << roundTripMs(line);
        QVERIFY(before.last() > 0);
    }
    const qint64 pid = sim.processId();
    const qint64 rssBefore = residentKb(pid);
    QVERIFY(rssBefore > 0);

    // Each client asks for the trace again and again and never reads; one that is dropped
    // comes back as a new client, for a number of round trips on the line.
    const QByteArray ask = QByteArray("trace\n").repeated(64);
    std::vector<std::unique_ptr<RawClient>> flood(static_cast<std::size_t>(clients));
    int started = 0;
    int dropped = 0;
    qint64 rssPeak = rssBefore;
    QList<double> during;
    // False if a new client cannot get in.
    auto keepAsking = [&](bool replace) {
        for (auto& client : flood) {
            if (client && !client->send(ask)) {
                ++dropped;
                client.reset();
            }
            if (!client && replace) {
                client = std::make_unique<RawClient>(sim.controlPath());
                ++started;
                if (!client->connected() || !client->send(ask)) {
                    return false;
                }
            }
        }
        rssPeak = std::max(rssPeak, residentKb(pid));
        return true;
    };
    // Growth past this means the replies are held without bound; stop before it hurts.
    constexpr qint64 kRunawayKb = 512 * 1024;
    for (int round = 0; round < 20 && rssPeak - rssBefore < kRunawayKb; ++round) {
        QVERIFY(keepAsking(true));
        during << roundTripMs(line);
        QVERIFY2(during.last() > 0, "the line stopped answering");
    }
    QDeadlineTimer deadline(10000);
    while (dropped < started && !deadline.hasExpired() && rssPeak - rssBefore < kRunawayKb) {
        QVERIFY(keepAsking(false));
        QThread::msleep(10);
    }
    const QByteArray errors = sim.standardError();
    qInfo("%d non-reading clients: %d dropped; fp0sim resident %lld KB before, at most %lld KB "
          "with them; line round trip median %.2f ms before (max %.2f), %.2f ms with them "
          "(max %.2f)",
          started, dropped, rssBefore, rssPeak, median(before),
          *std::max_element(before.begin(), before.end()), median(during),
          *std::max_element(during.begin(), during.end()));

    // What it may hold is about 1 MB and one reply for each client; held replies without a
    // bound grow by hundreds of MB here.
    QVERIFY2(rssPeak - rssBefore < 64 * 1024, "fp0sim held the unread replies");
    QCOMPARE(dropped, started);
    QCOMPARE(linesHolding(errors, "dropped"), started);
    QVERIFY(roundTripMs(line) > 0);
    QCOMPARE(sim.command(QStringLiteral("get DT0")), QStringLiteral("ok 0"));
}

void TestClients::clientThatStopsSendingGetsEveryReplyWhole() {
    constexpr int kFrames = 12000;
    sim::SimProcess sim;
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    SerialEnd line(sim.linkPath());
    QVERIFY2(line.isOpen(), qPrintable(line.errorString()));
    // Frames for another station are traced and not answered: the trace grows to some 500 KB,
    // more than the socket holds, so that most of it goes out after the client's side is shut.
    QVERIFY(line.write(QByteArray("%02#RT02\r").repeated(kFrames)) > 0);
    QVERIFY(sim.waitForRx(kFrames, 20000));

    // As `printf 'count\ntrace\nmode' | nc -NU` asks: the last line ends with the input.
    RawClient client(sim.controlPath());
    QVERIFY(client.connected());
    QVERIFY(client.send("count\ntrace\nmode"));
    QVERIFY(client.shutDownSending());
    // It reads only later: fp0sim waits for room to send, without spinning meanwhile.
    const double cpuBefore = cpuSeconds(sim.processId());
    QThread::msleep(500);
    const double cpu = cpuSeconds(sim.processId()) - cpuBefore;
    QByteArray replies;
    QVERIFY2(client.readToEnd(replies, 10000), "fp0sim kept the connection open");

    QList<QByteArray> lines = replies.split('\n');
    qInfo("%lld bytes of replies after the client's side was shut; %.3f s of CPU while it did "
          "not read",
          qint64(replies.size()), cpu);
    QVERIFY(replies.endsWith('\n'));
    lines.removeLast(); // after the last newline
    QCOMPARE(lines.size(), 1 + 1 + kFrames + 1 + 1);
    QCOMPARE(lines.first(), QByteArray("ok ") + QByteArray::number(kFrames));
    QCOMPARE(lines[1], QByteArray("ok+ ") + QByteArray::number(kFrames));
    QVERIFY2(lines[2 + kFrames - 1].endsWith(" rx %02#RT02\\r"),
             lines[2 + kFrames - 1].constData());
    QCOMPARE(lines[2 + kFrames], QByteArray("."));
    QCOMPARE(lines.last(), QByteArray("ok run"));
    QVERIFY(cpuBefore >= 0);
    QVERIFY2(cpu < 0.2, "fp0sim spins on a client whose side is shut");
    // The line was served throughout and still is.
    QVERIFY(roundTripMs(line) > 0);
}

void TestClients::descriptorsUsedUpDoNotSpin() {
    constexpr rlim_t kDescriptors = 16;
    sim::SimProcess::Launch launch;
    launch.keepStderr = true;
    launch.inChild = [] {
        const rlimit limit{kDescriptors, kDescriptors};
        ::setrlimit(RLIMIT_NOFILE, &limit);
    };
    sim::SimProcess sim(launch);
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    SerialEnd line(sim.linkPath());
    QVERIFY(line.isOpen());

    const qint64 pid = sim.processId();
    // Its descriptors are links, most of them to no file: System counts those too.
    const qsizetype free = qsizetype(kDescriptors) -
                           QDir(QStringLiteral("/proc/%1/fd").arg(pid))
                               .entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)
                               .size();
    // More clients than it has descriptors for: it takes what it can, the rest wait queued
    // until the queue is full too.
    std::vector<std::unique_ptr<RawClient>> clients;
    for (bool waited = false; clients.size() < 4 * kDescriptors;) {
        auto client = std::make_unique<RawClient>(sim.controlPath());
        if (client->connected()) {
            clients.push_back(std::move(client));
            waited = false;
        } else if (!waited) {
            QThread::msleep(50); // for it to take what it can
            waited = true;
        } else {
            break;
        }
    }
    QVERIFY2(qsizetype(clients.size()) > free,
             qPrintable(
                 QStringLiteral("%1 clients, %2 descriptors free").arg(clients.size()).arg(free)));
    QThread::msleep(200); // for it to run into the limit

    QElapsedTimer window;
    window.start();
    const double cpuBefore = cpuSeconds(pid);
    QThread::msleep(1000);
    const double cpu = cpuSeconds(pid) - cpuBefore;
    const double wall = double(window.nsecsElapsed()) / 1e9;
    const double lineMs = roundTripMs(line);
    const QByteArray errors = sim.standardError();
    qInfo("descriptors used up (limit %d, %zu clients, room for %lld): %.3f s of CPU in "
          "%.3f s; line round trip %.2f ms",
          int(kDescriptors), clients.size(), qint64(free), cpu, wall, lineMs);
    QVERIFY(cpuBefore >= 0);
    QVERIFY2(cpu < 0.2 * wall, "fp0sim spins while it has no descriptor to accept with");
    QVERIFY(lineMs > 0);
    // Said once, not at every try.
    QCOMPARE(linesHolding(errors, "cannot take a client"), 1);

    // With descriptors free again, the last client queued is taken and answered.
    RawClient& last = *clients.back();
    QVERIFY(last.send("count\n"));
    clients.erase(clients.begin(), clients.end() - 1);
    const QByteArray reply = last.readLine(5000);
    QVERIFY2(reply.startsWith("ok "), reply.constData());
}

void TestClients::manyClientsAtOnceAreAllTaken() {
    // Clients that all connect while fp0sim cannot accept (stopped here; busy, in life) wait in
    // the socket's queue: the system's length of it, not a handful.
    constexpr int kClients = 300;
    sim::SimProcess sim;
    QVERIFY2(sim.isRunning(), qPrintable(sim.errorString()));
    const pid_t pid = pid_t(sim.processId());
    QCOMPARE(::kill(pid, SIGSTOP), 0);
    auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });
    std::vector<std::unique_ptr<RawClient>> clients;
    int refused = 0;
    for (int i = 0; i < kClients; ++i) {
        clients.push_back(std::make_unique<RawClient>(sim.controlPath()));
        refused += clients.back()->connected() ? 0 : 1;
    }
    QCOMPARE(refused, 0);
    resume.dismiss();
    QCOMPARE(::kill(pid, SIGCONT), 0);
    for (auto& client : clients) {
        QVERIFY(client->send("mode\n"));
    }
    for (auto& client : clients) {
        QCOMPARE(client->readLine(5000), QByteArray("ok run"));
    }
}

QTEST_APPLESS_MAIN(TestClients)
#include "test_clients.moc"
