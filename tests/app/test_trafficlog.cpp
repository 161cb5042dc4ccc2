// The traffic log's writer on a pipe, as a FIFO's reader can treat it: the lines keep their order,
// what does not fit while the reader lags is counted where writing resumes, a reader that never
// reads does not hold up the stop, and one that goes away does not end the program.
#include "panel/trafficlog.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

// A pipe of one page, so that a few lines fill it.
struct SmallPipe {
    int fds[2] = {-1, -1};
    SmallPipe() {
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            ::fcntl(fds[1], F_SETPIPE_SZ, 4096);
            ::fcntl(fds[0], F_SETFL, O_NONBLOCK);
        }
    }
    ~SmallPipe() {
        if (fds[0] >= 0) {
            ::close(fds[0]);
        }
    }
    // What comes until nothing more has come for `quietMs`.
    QByteArray readUntilQuiet(int quietMs = 300) {
        QByteArray out;
        for (;;) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, quietMs) <= 0) {
                return out;
            }
            char chunk[4096];
            const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
            if (n <= 0) {
                return out;
            }
            out.append(chunk, n);
        }
    }
};

QByteArray numbered(int n) {
    return "tx /dev/fake1 line " + QByteArray::number(n) + " %01#RCSX0000**\\r";
}

} // namespace

class TestTrafficLog : public QObject {
    Q_OBJECT
private slots:
    void droppedLinesAreCountedInOrder();
    void stopDoesNotWaitForAReaderThatNeverReads();
    void readerThatGoesAwayDoesNotEndTheProgram();
};

void TestTrafficLog::droppedLinesAreCountedInOrder() {
    SmallPipe pipe;
    QVERIFY(pipe.fds[0] >= 0);
    panel::TrafficLogWriter writer(pipe.fds[1], QStringLiteral("pipe"), 4096);
    constexpr int kLagging = 1000; // about 50 kB against a page of pipe and 4 kB of queue
    for (int i = 0; i < kLagging; ++i) {
        writer.append("12:00 ", numbered(i));
    }
    QByteArray text = pipe.readUntilQuiet(); // the reader catches up
    for (int i = kLagging; i < kLagging + 10; ++i) {
        writer.append("12:01 ", numbered(i));
    }
    text += pipe.readUntilQuiet();
    writer.stop(1000);

    static const QRegularExpression line(QStringLiteral(R"(^12:0\d tx /dev/fake1 line (\d+) )"));
    static const QRegularExpression marker(QStringLiteral(
        R"(^12:0\d ev - traffic log: (\d+) lines dropped here, the log did not take them fast enough$)"));
    QList<QByteArray> lines = text.split('\n');
    QCOMPARE(lines.takeLast(), QByteArray()); // whole lines only
    int expected = 0;
    int markers = 0;
    for (const QByteArray& l : lines) {
        if (const auto m = marker.match(QString::fromLatin1(l)); m.hasMatch()) {
            ++markers;
            expected += m.captured(1).toInt(); // the next line is the one after the gap
            continue;
        }
        const auto m = line.match(QString::fromLatin1(l));
        QVERIFY2(m.hasMatch(), l.constData());
        QCOMPARE(m.captured(1).toInt(), expected);
        ++expected;
    }
    // At least one gap; more when the writer took its queue while the lines still came (a slow,
    // loaded machine), each counted where it is.
    QVERIFY(markers >= 1);
    QCOMPARE(expected, kLagging + 10); // every line written or counted
}

void TestTrafficLog::stopDoesNotWaitForAReaderThatNeverReads() {
    SmallPipe pipe;
    QVERIFY(pipe.fds[0] >= 0);
    panel::TrafficLogWriter writer(pipe.fds[1], QStringLiteral("pipe"));
    for (int i = 0; i < 2000; ++i) {
        writer.append("12:00 ", numbered(i)); // the pipe is full, the rest waits in the queue
    }
    QElapsedTimer clock;
    clock.start();
    writer.stop(200);
    qInfo("stopped after %lld ms", qlonglong(clock.elapsed()));
    QVERIFY(clock.elapsed() < 3000); // bounded by the grace, not by the reader
}

void TestTrafficLog::readerThatGoesAwayDoesNotEndTheProgram() {
    SmallPipe pipe;
    QVERIFY(pipe.fds[0] >= 0);
    panel::TrafficLogWriter writer(pipe.fds[1], QStringLiteral("pipe"));
    writer.append("12:00 ", numbered(0));
    QVERIFY(!pipe.readUntilQuiet(100).isEmpty());
    ::close(pipe.fds[0]);
    pipe.fds[0] = -1;
    for (int i = 1; i < 100; ++i) {
        writer.append("12:00 ", numbered(i)); // EPIPE, said once on stderr; no SIGPIPE
    }
    writer.stop(1000);
}

QTEST_GUILESS_MAIN(TestTrafficLog)
#include "test_trafficlog.moc"
