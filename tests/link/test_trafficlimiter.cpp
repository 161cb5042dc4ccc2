// The budget of received characters in the traffic log: what a normal line brings is logged whole
// at any rate the panel polls at, stray bytes too, and a babbling line is summed up once a second
// without a byte going uncounted.
#include "link/traffic.h"

#include <QRegularExpression>
#include <QTest>

#include <numeric>

using namespace linklayer;

namespace {

using Limiter = ReceivedTrafficLimiter;
const QString kPort = QStringLiteral("/dev/fake1");

// What the log holds after a run of feeds: the rx lines' bytes (unescaped again), the summaries.
struct Logged {
    QList<QByteArray> rx;
    QList<qint64> summarised; // the byte count of each summary
    QList<QByteArray> summaryFirst;
    qint64 rxBytes = 0;

    void add(const QList<QByteArray>& lines) {
        static const QRegularExpression summary(
            QStringLiteral(R"(^ev /dev/fake1 noise: (\d+) bytes in \d+ runs? .*the first: (.*)$)"));
        for (const QByteArray& line : lines) {
            if (line.startsWith("rx /dev/fake1 ")) {
                const QByteArray bytes = unescape(line.mid(14));
                rx << bytes;
                rxBytes += bytes.size();
                continue;
            }
            const auto m = summary.match(QString::fromLatin1(line));
            QVERIFY2(m.hasMatch(), line.constData());
            summarised << m.captured(1).toLongLong();
            summaryFirst << unescape(m.captured(2).toLatin1());
        }
    }
    qint64 summarisedBytes() const {
        return std::accumulate(summarised.cbegin(), summarised.cend(), qint64(0));
    }

    static QByteArray unescape(const QByteArray& text) {
        QByteArray out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != '\\') {
                out += text[i];
            } else if (text[i + 1] == 'r') {
                out += '\r', ++i;
            } else if (text[i + 1] == 'n') {
                out += '\n', ++i;
            } else if (text[i + 1] == '\\') {
                out += '\\', ++i;
            } else {
                out += char(text.mid(i + 2, 2).toInt(nullptr, 16)), i += 3;
            }
        }
        return out;
    }
};

// Bytes that are never a reply's shape: no '%'.
QByteArray noise(qsizetype n, unsigned seed) {
    QByteArray out;
    for (qsizetype i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        char c = char(seed >> 16);
        out += c == '%' ? '\0' : c;
    }
    return out;
}

} // namespace

class TestTrafficLimiter : public QObject {
    Q_OBJECT
private slots:
    void normalTrafficIsLoggedWhole_data();
    void normalTrafficIsLoggedWhole();
    void babbleIsSummedUpOnceASecond();
    void replyAmidBabbleKeepsItsLine();
    void replyShapedFloodIsBoundedToo();
    void summaryComesWhenItsSecondIsOver();
};

void TestTrafficLimiter::normalTrafficIsLoggedWhole_data() {
    QTest::addColumn<QList<QByteArray>>("runs"); // one each `everyMs`, repeated for 5 s
    QTest::addColumn<int>("everyMs");
    const QByteArray status = "%01$RT052303810000000008\r";
    QTest::newRow("status replies, unpaced (100 a second)") << QList<QByteArray>{status} << 10;
    QTest::newRow("a reply in pieces")
        << QList<QByteArray>{"%01$RT0523", "0381000000", "0008\r"} << 4;
    QTest::newRow("error replies and a read of 27 words")
        << QList<QByteArray>{"%01!4123\r", "%01$RD" + QByteArray(108, '0') + "12\r"} << 10;
    QTest::newRow("stray bytes before replies, under the budget")
        << QList<QByteArray>{QByteArray("\x00\xFF\x13", 3) + status} << 20;
    QTest::newRow("a half reply then the next (a hang-up)")
        << QList<QByteArray>{"%01$RT0523", status} << 10;
}

void TestTrafficLimiter::normalTrafficIsLoggedWhole() {
    QFETCH(QList<QByteArray>, runs);
    QFETCH(int, everyMs);
    Limiter limiter(kPort);
    for (qint64 t = 0, i = 0; t < 5000; t += everyMs, ++i) {
        const QByteArray& run = runs[i % runs.size()];
        const QList<QByteArray> lines = limiter.take(run, t);
        QCOMPARE(lines, QList<QByteArray>{"rx /dev/fake1 " + escapeTraffic(run)});
    }
    QCOMPARE(limiter.summaryDueMs(), -1);
    QVERIFY(limiter.expire(10'000).isEmpty());
}

void TestTrafficLimiter::babbleIsSummedUpOnceASecond() {
    // 10 kB a second for 5 s, in runs of 100 bytes.
    Limiter limiter(kPort);
    Logged logged;
    qint64 fed = 0;
    QByteArray first;
    for (qint64 t = 0; t < 5000; t += 10) {
        const QByteArray run = noise(100, unsigned(t));
        if (first.isEmpty() && fed + run.size() > Limiter::kNoiseBytesPerSecond) {
            first = run.first(Limiter::kSummaryBytes); // the first run over the budget
        }
        fed += run.size();
        logged.add(limiter.take(run, t));
    }
    logged.add(limiter.expire(6000));
    QCOMPARE(logged.summarised.size(), 5);                    // one a second
    QCOMPARE(logged.rxBytes + logged.summarisedBytes(), fed); // nothing uncounted
    QVERIFY(logged.rxBytes <= 5 * Limiter::kNoiseBytesPerSecond);
    QCOMPARE(logged.summaryFirst.first(), first);
    QCOMPARE(limiter.summaryDueMs(), -1);
}

void TestTrafficLimiter::replyAmidBabbleKeepsItsLine() {
    Limiter limiter(kPort);
    Logged logged;
    logged.add(limiter.take(noise(1000, 1), 0)); // over the budget at once
    const QByteArray reply = "%01$RC1**\r";
    logged.add(limiter.take(noise(40, 2) + reply + noise(40, 3), 100));
    logged.add(limiter.take(noise(40, 4) + "%01$RD00", 200)); // a reply still coming...
    logged.add(limiter.take("0012\r" + noise(40, 5), 300));   // ...and its end
    logged.add(limiter.expire(1000));
    QCOMPARE(logged.rx, (QList<QByteArray>{reply, "%01$RD00", "0012\r"}));
    QCOMPARE(logged.summarised, QList<qint64>{1000 + 40 * 4});
}

void TestTrafficLimiter::replyShapedFloodIsBoundedToo() {
    // Something on the port repeating a reply as fast as it can: 50 kB a second.
    Limiter limiter(kPort);
    Logged logged;
    const QByteArray reply = "%01$RC1**\r";
    qint64 fed = 0;
    for (qint64 t = 0; t < 3000; t += 2) {
        QByteArray run;
        for (int i = 0; i < 10; ++i) {
            run += reply;
        }
        fed += run.size();
        logged.add(limiter.take(run, t));
    }
    logged.add(limiter.expire(4000));
    QCOMPARE(logged.summarised.size(), 3);
    QCOMPARE(logged.rxBytes + logged.summarisedBytes(), fed);
    QVERIFY(logged.rxBytes <= 3 * Limiter::kReplyBytesPerSecond);
}

void TestTrafficLimiter::summaryComesWhenItsSecondIsOver() {
    Limiter limiter(kPort);
    QCOMPARE(limiter.take(noise(100, 1), 500).size(), 1); // within the budget: whole
    QVERIFY(limiter.take(noise(500, 2), 700).isEmpty());  // over it: summed up
    QCOMPARE(limiter.summaryDueMs(), 1500);               // the second began with the first run
    QVERIFY(limiter.expire(1499).isEmpty());
    QCOMPARE(limiter.expire(1500).size(), 1);
    QCOMPARE(limiter.summaryDueMs(), -1);
    // A run in a later second first closes what is open.
    QVERIFY(limiter.take(noise(500, 3), 2000).isEmpty()); // 100 + 500 > 256 within its second
    const QList<QByteArray> lines = limiter.take("%01$RC1**\r", 3100);
    QCOMPARE(lines.size(), 2);
    QVERIFY(lines[0].startsWith("ev /dev/fake1 noise: 500 bytes in 1 run "));
    QCOMPARE(lines[1], QByteArray("rx /dev/fake1 %01$RC1**\\r"));
}

QTEST_GUILESS_MAIN(TestTrafficLimiter)
#include "test_trafficlimiter.moc"
