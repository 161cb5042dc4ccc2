// The window's polls, as the scheduler hands them up, gathered into one sample a cycle: the
// integration point of the record and the trend.

#include "windowfixture.h"

#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <sys/resource.h>

namespace {

// One reply for each poll of a cycle, in the order the polls go out. Words come low byte first:
// 6400 is 0x0064, so DT0 is 100, and 0180 is 0x8001. The second reply has one digit per contact
// instead: 10100001 sets bits 0, 2 and 7, giving 0x85.
const QStringList kReplies = {"%01$RD64003412FFFF0080FF7F", "%01$RC10100001", "%01$RC0180",
                              "%01$RC0001", "%01$RT0523058100000000"};

void answerCycle(WindowFixture& f) {
    for (const QString& reply : kReplies) {
        f.tick();
        f.answer(reply);
    }
}

} // namespace

class TestWindowCycle : public QObject {
    Q_OBJECT
private slots:
    void oneSampleACycle();
    void recordWritesARowACycle();
    void writeErrorStopsTheRecordWithOneBoxAndPollingGoesOn();
    void watchListChangeStopsTheRecordWithABox();
};

void TestWindowCycle::oneSampleACycle() {
    WindowFixture f;
    std::vector<history::CycleSample> samples;
    QObject::connect(&f.window.session, &history::Session::cycleCompleted,
                     [&](const history::CycleSample& s) { samples.push_back(s); });
    f.window.start();
    // Checked before each reply, so a sample sent after the fourth or any earlier one fails here;
    // only the fifth may complete the cycle.
    for (const QString& reply : kReplies) {
        QVERIFY(samples.empty());
        f.tick();
        f.answer(reply);
    }
    QCOMPARE(samples.size(), std::size_t(1));
    const history::CycleSample& s = samples.front();
    QCOMPARE(s.dt, (std::array<qint16, 5>{100, 4660, -1, -32768, 32767}));
    QCOMPARE(s.r, quint8(0x85)); // R0, R2, R7
    QCOMPARE(s.x, quint16(0x8001));
    QCOMPARE(s.y, quint16(0x0100));
    QCOMPARE(s.run, true);
    QVERIFY(qAbs(s.time.msecsTo(QDateTime::currentDateTime())) < 5000);
}

void TestWindowCycle::recordWritesARowACycle() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.csv"));
    WindowFixture f;
    f.window.start();
    QVERIFY(!f.window.session.startRecord(path));
    answerCycle(f);
    answerCycle(f);
    f.window.session.stopRecord();
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The file ends in a newline, so the split leaves an empty fourth piece.
    QCOMPARE(lines.size(), 4); // header, two rows, and the end of the last
    QVERIFY(lines[1].contains(",RUN,100,4660,-1,-32768,32767,"));
}

// A file size limit stands in for a full disk.
void TestWindowCycle::writeErrorStopsTheRecordWithOneBoxAndPollingGoesOn() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("full.csv"));
    WindowFixture f;
    f.window.start();
    QVERIFY(!f.window.session.startRecord(path));
    struct sigaction ignore {};
    struct sigaction before {};
    // By default SIGXFSZ ends the process; ignored, it lets the write past the limit fail with
    // EFBIG, an error the record can handle.
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    // Ten bytes past what is on disk, less than a row needs. Only the soft limit is lowered, so it
    // can be raised again without privileges.
    limit.rlim_cur = static_cast<rlim_t>(QFile(path).size() + 10);
    setrlimit(RLIMIT_FSIZE, &limit);
    answerCycle(f);
    // The limit holds for the whole process, so it is lifted before the checks, which return early
    // on failure. It goes before the signal's old action comes back, so that no write in between
    // can end the test.
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &before, nullptr);
    QVERIFY(!f.window.session.record());
    QVERIFY(f.window.recordAction->isEnabled());
    QTRY_COMPARE(f.messages.shown.size(), 1);
    QVERIFY(f.messages.shown[0].contains(path));
    // Polling goes on, and no second box.
    answerCycle(f);
    // Lets a box still waiting in the event loop appear before the count.
    QCoreApplication::processEvents();
    QCOMPARE(f.messages.shown.size(), 1);
    QCOMPARE(f.window.ui.registerBoxes[0]->text(), QStringLiteral("100"));
}

void TestWindowCycle::watchListChangeStopsTheRecordWithABox() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.csv"));
    WindowFixture f;
    f.window.start();
    QVERIFY(!f.window.session.startRecord(path));
    f.window.session.setWatchList(*commands::parseWatchList(u"DT100").list);
    QVERIFY(!f.window.session.record());
    QCOMPARE(f.messages.shown.size(), 1);
    QVERIFY(f.messages.shown[0].contains(path));
    // The same list again changes nothing.
    QVERIFY(!f.window.session.startRecord(dir.filePath(QStringLiteral("s.csv"))));
    f.window.session.setWatchList(*commands::parseWatchList(u"DT100").list);
    QVERIFY(f.window.session.record());
    QCOMPARE(f.messages.shown.size(), 1);
}

// The window's widgets need a QApplication, which the guiless main does not create.
QTEST_MAIN(TestWindowCycle)
#include "test_window_cycle.moc"
