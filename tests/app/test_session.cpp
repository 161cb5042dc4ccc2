// The session, the one owner of the watch list, the cycle and the record: what it says when they
// change, so that windows following it need no copy of their own.

#include "history/session.h"

#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <csignal>
#include <sys/resource.h>

Q_DECLARE_METATYPE(history::RecordEnd)
Q_DECLARE_METATYPE(history::RecordFailure)

namespace {

commands::WatchList watch(QStringView text) {
    return *commands::parseWatchList(text).list;
}

const QDateTime kNow = QDateTime::fromMSecsSinceEpoch(1'800'000'000'000, Qt::UTC);

// One whole cycle with nothing answered: every step ends without its reply.
void unansweredCycle(history::Session& s) {
    for (int step = 0; step < s.cycle().steps(); ++step) {
        s.unanswered(step, kNow);
    }
}

} // namespace

class TestSession : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void aListIsSaidOnceWhenItChanges();
    void aNewListEndsTheRecordUnderWay();
    void oneRecordAtATime();
    void aFailedWriteEndsTheRecord();
    void aRefusalChangesTheFramesOfTheNextCycle();
};

void TestSession::initTestCase() {
    qRegisterMetaType<history::RecordEnd>();
    qRegisterMetaType<history::RecordFailure>();
}

void TestSession::aListIsSaidOnceWhenItChanges() {
    history::Session s;
    QSignalSpy lists(&s, &history::Session::watchListChanged);
    QSignalSpy frames(&s, &history::Session::framesChanged);
    s.setWatchList(watch(u"DT100,DT101:h"));
    s.setWatchList(watch(u"DT100,DT101:h")); // the same list again, from another window
    QCOMPARE(lists.size(), 1);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(lists[0][0].value<commands::WatchList>(), watch(u"DT100,DT101:h"));
    QCOMPARE(s.frames().size(), std::size_t(1));
    s.setWatchList({});
    QCOMPARE(lists.size(), 2);
    QVERIFY(s.frames().empty());
}

void TestSession::aNewListEndsTheRecordUnderWay() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.csv"));
    history::Session s;
    s.setWatchList(watch(u"DT100"));
    QSignalSpy recording(&s, &history::Session::recordingChanged);
    QSignalSpy ended(&s, &history::Session::recordEnded);
    QVERIFY(!s.startRecord(path));
    QCOMPARE(recording.size(), 1);
    QCOMPARE(recording[0][0].toString(), path);
    unansweredCycle(s);
    QCOMPARE(s.record()->rowsWritten(), 1);

    s.setWatchList(watch(u"DT200"));
    QVERIFY(!s.record());
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended[0][0].toString(), path);
    QCOMPARE(ended[0][1].value<history::RecordEnd>(), history::RecordEnd::WatchListChanged);
    QCOMPARE(recording.size(), 2);
    QCOMPARE(recording[1][0].toString(), QString());
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readLine().trimmed().endsWith(",DT100")); // its header is the old list's, whole

    unansweredCycle(s); // no record: nothing written, nothing said
    QCOMPARE(ended.size(), 1);
}

void TestSession::oneRecordAtATime() {
    QTemporaryDir dir;
    history::Session s;
    QSignalSpy recording(&s, &history::Session::recordingChanged);
    QSignalSpy ended(&s, &history::Session::recordEnded);
    QVERIFY(!s.startRecord(dir.filePath(QStringLiteral("a.csv"))));
    QVERIFY(!s.startRecord(dir.filePath(QStringLiteral("b.csv"))));
    QCOMPARE(s.recordPath(), dir.filePath(QStringLiteral("b.csv")));
    // A record that cannot open leaves none: the one before it was stopped.
    QVERIFY(s.startRecord(dir.filePath(QStringLiteral("no/such/folder.csv"))));
    QVERIFY(!s.record());
    QCOMPARE(recording.size(), 3);
    QCOMPARE(recording[2][0].toString(), QString());
    s.stopRecord(); // nothing to stop: nothing said
    QCOMPARE(recording.size(), 3);
    QCOMPARE(ended.size(), 0); // the operator's own stops are no unasked end
}

void TestSession::aFailedWriteEndsTheRecord() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("r.csv"));
    history::Session s;
    QVERIFY(!s.startRecord(path));
    QSignalSpy ended(&s, &history::Session::recordEnded);
    QSignalSpy cycles(&s, &history::Session::cycleCompleted);

    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit limit = saved;
    limit.rlim_cur = static_cast<rlim_t>(QFileInfo(path).size()); // not one more byte
    setrlimit(RLIMIT_FSIZE, &limit);
    unansweredCycle(s);
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &before, nullptr);

    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended[0][1].value<history::RecordEnd>(), history::RecordEnd::WriteFailed);
    QCOMPARE(ended[0][2].value<history::RecordFailure>().kind,
             history::RecordFailureKind::DiskFull);
    QVERIFY(!s.record());
    QCOMPARE(cycles.size(), 1); // the cycle still goes to the trend
}

void TestSession::aRefusalChangesTheFramesOfTheNextCycle() {
    history::Session s;
    s.setWatchList(watch(u"DT100,DT101"));
    QCOMPARE(s.frames().size(), std::size_t(1)); // merged
    QSignalSpy frames(&s, &history::Session::framesChanged);
    QSignalSpy refused(&s, &history::Session::entriesRefused);

    s.refuseFrame(0, 61); // a data error: each entry is read alone from the next cycle on
    QCOMPARE(frames.size(), 0);
    unansweredCycle(s);
    QCOMPARE(frames.size(), 1);
    QCOMPARE(s.frames().size(), std::size_t(2));
    QCOMPARE(refused.size(), 0);

    s.refuseFrame(1, 66); // DT101 alone: left out, said once
    QCOMPARE(refused.size(), 1);
    QCOMPARE(refused[0][0].toStringList(), QStringList{QStringLiteral("DT101")});
    s.refuseFrame(0, 53); // busy: read again, nothing changes
    unansweredCycle(s);
    QCOMPARE(refused.size(), 1);
    QCOMPARE(s.frames().size(), std::size_t(1));
}

QTEST_MAIN(TestSession)
#include "test_session.moc"
