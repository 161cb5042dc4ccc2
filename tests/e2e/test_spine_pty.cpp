// fp0panel against a PLC played by this test on a real pseudo-terminal.
#include "protocol/frame.h"
#include "support/procstat.h"
#include "support/ptypair.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

// Picks a canned reply by the frame's prefix, so the X and Y polls (RCCX, RCCY) share one. The
// framing calls add the check code and carriage return. An unmatched frame leaves the body empty,
// and that is still framed.
QByteArray replyTo(const QByteArray& frame) {
    QString body;
    if (frame.startsWith("%01#RDD")) {
        // Five words, least significant byte first: 6400 is 0x0064 (100), 3412 is 0x1234, then
        // 0xFFFF, 0x8000 and 0x7FFF.
        body = QStringLiteral("%01$RD64003412FFFF0080FF7F");
    } else if (frame.startsWith("%01#RCP8")) {
        body = QStringLiteral("%01$RC10100001");
    } else if (frame.startsWith("%01#RCC")) {
        body = QStringLiteral("%01$RC0180");
    } else if (frame.startsWith("%01#RT")) {
        body = QStringLiteral("%01$RT0523058100000000");
    }
    return protocol::toWire(protocol::frame(body));
}

} // namespace

class TestSpinePty : public QObject {
    Q_OBJECT
private slots:
    void pollsThenHangUp();
};

void TestSpinePty::pollsThenHangUp() {
    const QString panel = qEnvironmentVariable("FP0PANEL");
    QVERIFY2(QFile::exists(panel), "FP0PANEL must name the fp0panel binary");
    PtyPair master;
    QVERIFY(master.isOpen());

    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QTemporaryDir config; // no settings file: Com1, whatever the user's file says
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    QVERIFY(!master.linkPath().isEmpty());
    env.insert(QStringLiteral("FP0PANEL_COM1"), master.linkPath());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::ForwardedChannels);
    proc.start(panel, {});
    QVERIFY(proc.waitForStarted());

    // The two hex digits before the carriage return are the XOR of all characters ahead of them:
    // "%01#RT" gives 01.
    const QList<QByteArray> cycle = {
        "%01#RDD000000000451\r",
        "%01#RCP8R0000R0001R0002R0003R0004R0005R0006R00077E\r",
        "%01#RCCX000000000D\r",
        "%01#RCCY000000000C\r",
        "%01#RT01\r",
    };
    // The second round shows that the cycle wraps and that the replies were accepted, since a
    // timeout restarts it at the RDD poll.
    for (int round = 0; round < 2; ++round) {
        for (const QByteArray& expected : cycle) {
            const QByteArray frame = master.readUntil('\r', 5000);
            QCOMPARE(frame, expected);
            master.write(replyTo(frame));
        }
    }
    // Left unanswered, so the panel is waiting for a reply when the line goes away.
    QVERIFY(master.readUntil('\r', 5000).startsWith("%01#RDD"));

    // The cable is pulled: the far end of the line goes away.
    master.hangUp();
    // Keeps the first reaction to the hang-up out of the measured interval.
    QTest::qWait(500);
    QCOMPARE(proc.state(), QProcess::Running);
    // The limit of 0.4 CPU seconds in 2 s is a fifth of one core.
    const double before = cpuSeconds(proc.processId());
    QTest::qWait(2000);
    const double after = cpuSeconds(proc.processId());
    QCOMPARE(proc.state(), QProcess::Running);
    qInfo("CPU over 2 s after the hang-up: %.0f ms", (after - before) * 1000);
    // An error flood would burn a whole core; idle polling of a missing port costs almost nothing.
    QVERIFY2(after - before < 0.4, "fp0panel spins after the hang-up");
    // On Unix this sends SIGTERM; only the exit within 5 s is checked, not its code.
    proc.terminate();
    QVERIFY(proc.waitForFinished(5000));
}

QTEST_GUILESS_MAIN(TestSpinePty)
#include "test_spine_pty.moc"
