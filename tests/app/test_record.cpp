// The record: its header and rows, empty cells for polls not answered, an existing file
// continued or refused, write errors, and whole rows after the writer is killed.

#include "history/record.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(history::CycleSample)
Q_DECLARE_METATYPE(history::RecordFailureKind)

namespace {

const QByteArray kFixedHeader =
    "time,mode,DT0,DT1,DT2,DT3,DT4,X0,X1,X2,X3,X4,X5,X6,X7,X8,X9,XA,XB,XC,XD,XE,XF,"
    "Y0,Y1,Y2,Y3,Y4,Y5,Y6,Y7,Y8,Y9,YA,YB,YC,YD,YE,YF,R0,R1,R2,R3,R4,R5,R6,R7";

commands::WatchList watch(QStringView text) {
    return *commands::parseWatchList(text).list;
}

QDateTime at(int hour, int minute, int second, int ms, int offsetSeconds) {
    return QDateTime(QDate(2026, 12, 24), QTime(hour, minute, second, ms),
                     QTimeZone(offsetSeconds));
}

history::CycleSample fullSample() {
    history::CycleSample s;
    s.time = at(8, 30, 1, 123, 8 * 3600);
    s.run = true;
    s.dt = {{1, -2, 300, -32768, 32767}};
    s.x = 0x8001; // X0 and XF
    s.y = 0x0002; // Y1
    s.r = 0x80;   // R7
    s.watched = {12, 0xBEEF, -70000};
    return s;
}

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestRecord : public QObject {
    Q_OBJECT
private slots:
    void header();
    void headerNamesAreUnique_data();
    void headerNamesAreUnique();
    void rows_data();
    void rows();
    void timeTexts_data();
    void timeTexts();

    void newFileGetsHeaderAndRows();
    void sameHeaderContinued();
    void cutLastRowGoesAtTheNextOpen();
    void lfHeaderContinuedInLf();
    void otherHeaderRefusedUntouched_data();
    void otherHeaderRefusedUntouched();
    void openFailures_data();
    void openFailures();
    void writeErrorStopsWithWholeRows();
    void wholeRowsAfterSigkill();

private:
    QTemporaryDir dir_;
};

void TestRecord::header() {
    QCOMPARE(history::Record::header({}), kFixedHeader + "\r\n");
    QCOMPARE(history::Record::header(watch(u"DT100-DT101,DT7:h,DT300:d32")),
             kFixedHeader + ",DT100,DT101,DT7,DT300\r\n");
}

// Every column of a record has a name of its own, whatever the list: a list that would repeat a
// fixed column (DT0-DT4) is no list.
void TestRecord::headerNamesAreUnique_data() {
    QTest::addColumn<QString>("list");
    QTest::addColumn<bool>("isAList");
    QTest::newRow("none") << "" << true;
    QTest::newRow("one") << "DT100" << true;
    QTest::newRow("right after the fixed ones") << "DT5-DT9" << true;
    QTest::newRow("formats and a pair") << "DT5:h,DT6:u,DT8:d32,DT300" << true;
    QTest::newRow("200 registers") << "DT5-DT204" << true;
    QTest::newRow("DT0 again") << "DT0" << false;
    QTest::newRow("DT4 in hex") << "DT0,DT4:h" << false;
    QTest::newRow("a range over DT4") << "DT4-DT6" << false;
    QTest::newRow("the same register twice") << "DT100,DT100:h" << false;
}

void TestRecord::headerNamesAreUnique() {
    QFETCH(QString, list);
    QFETCH(bool, isAList);
    const commands::WatchParse p = commands::parseWatchList(list);
    QCOMPARE(p.list.has_value(), isAList);
    if (!p.list) {
        return;
    }
    const QList<QByteArray> names = history::Record::header(*p.list).chopped(2).split(',');
    QCOMPARE(names.size(), 2 + 5 + 16 + 16 + 8 + qsizetype(p.list->size()));
    QCOMPARE(QSet<QByteArray>(names.begin(), names.end()).size(), names.size());
}

void TestRecord::rows_data() {
    QTest::addColumn<history::CycleSample>("sample");
    QTest::addColumn<QByteArray>("row");
    const QByteArray bitsX = "1,0,0,0,0,0,0,0,0,0,0,0,0,0,0,1";
    const QByteArray bitsY = "0,1,0,0,0,0,0,0,0,0,0,0,0,0,0,0";
    const QByteArray bitsR = "0,0,0,0,0,0,0,1";
    const QByteArray empty16 = ",,,,,,,,,,,,,,,";
    QTest::newRow("every poll answered")
        << fullSample()
        << "2026-12-24T08:30:01.123+08:00,RUN,1,-2,300,-32768,32767," + bitsX + "," + bitsY + "," +
               bitsR + ",12,BEEF,-70000\r\n";
    history::CycleSample none;
    none.time = at(0, 0, 0, 0, 0);
    none.watched = {std::nullopt, std::nullopt, std::nullopt};
    QTest::newRow("nothing answered: every cell empty")
        << none
        << "2026-12-24T00:00:00.000+00:00,,,,,,," + empty16 + "," + empty16 + ",,,,,,,,,,,\r\n";
    history::CycleSample some = fullSample();
    some.run = false;
    some.dt.reset();
    some.y.reset();
    some.watched[1].reset();
    QTest::newRow("DT poll, Y poll and a watched frame not answered")
        << some
        << "2026-12-24T08:30:01.123+08:00,PROG,,,,,," + bitsX + "," + empty16 + "," + bitsR +
               ",12,,-70000\r\n";
    history::CycleSample shortWatched = fullSample();
    shortWatched.watched.resize(1);
    QTest::newRow("fewer watched values than names")
        << shortWatched
        << "2026-12-24T08:30:01.123+08:00,RUN,1,-2,300,-32768,32767," + bitsX + "," + bitsY + "," +
               bitsR + ",12,,\r\n";
}

void TestRecord::rows() {
    QFETCH(history::CycleSample, sample);
    QFETCH(QByteArray, row);
    const commands::WatchList watched = watch(u"DT100,DT101:h,DT102:d32");
    const QByteArray written = history::Record::row(sample, watched);
    QCOMPARE(written, row);
    QCOMPARE(written.count(','), history::Record::header(watched).count(','));
}

void TestRecord::timeTexts_data() {
    QTest::addColumn<QDateTime>("time");
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("east") << at(8, 30, 1, 123, 8 * 3600)
                          << QByteArray("2026-12-24T08:30:01.123+08:00");
    QTest::newRow("west, half hour")
        << at(23, 59, 59, 999, -(3 * 3600 + 1800)) << QByteArray("2026-12-24T23:59:59.999-03:30");
    QTest::newRow("UTC is +00:00, not Z")
        << at(12, 0, 0, 5, 0) << QByteArray("2026-12-24T12:00:00.005+00:00");
}

void TestRecord::timeTexts() {
    QFETCH(QDateTime, time);
    QFETCH(QByteArray, text);
    QCOMPARE(history::Record::timeText(time), text);
}

void TestRecord::newFileGetsHeaderAndRows() {
    const QString path = dir_.filePath("new.csv");
    const commands::WatchList watched = watch(u"DT100,DT101:h,DT102:d32");
    {
        history::Record::Opened o = history::Record::open(path, watched);
        QVERIFY(o.record);
        QVERIFY(!o.failure);
        QCOMPARE(readAll(path),
                 history::Record::header(watched)); // the header is there before any row
        QVERIFY(o.record->append(fullSample()));
        // Written through at once: no buffer holds it back.
        QCOMPARE(readAll(path),
                 history::Record::header(watched) + history::Record::row(fullSample(), watched));
    }
}

void TestRecord::sameHeaderContinued() {
    const QString path = dir_.filePath("continued.csv");
    const commands::WatchList watched = watch(u"DT5");
    history::CycleSample s = fullSample();
    s.watched = {1};
    for (int round = 0; round < 2; ++round) {
        history::Record::Opened o = history::Record::open(path, watched);
        QVERIFY(o.record);
        QVERIFY(o.record->append(s));
        QVERIFY(o.record->append(s));
    }
    const QByteArray row = history::Record::row(s, watched);
    QCOMPARE(readAll(path), history::Record::header(watched) + row + row + row + row);
}

// A row cut off by a crash is no row: the next open takes it away, and the file holds whole rows.
void TestRecord::cutLastRowGoesAtTheNextOpen() {
    const QString path = dir_.filePath("cut.csv");
    const QByteArray head = history::Record::header({});
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(head + "2026-12-24T08:30:01.123+08:00,RU");
    }
    history::Record::Opened o = history::Record::open(path, {});
    QVERIFY(o.record);
    history::CycleSample s = fullSample();
    s.watched.clear();
    QVERIFY(o.record->append(s));
    QCOMPARE(readAll(path), head + history::Record::row(s, {}));
}

// A record whose lines end in LF alone (a tool rewrote it so) is the same record: it is continued
// in LF, so that its lines never mix two endings, and a cut row still goes.
void TestRecord::lfHeaderContinuedInLf() {
    const QString path = dir_.filePath("lf.csv");
    const commands::WatchList watched = watch(u"DT100");
    history::CycleSample s = fullSample();
    s.watched = {7};
    const QByteArray rowLf = history::Record::row(s, watched, history::Record::LineEnd::Lf);
    QCOMPARE(rowLf, history::Record::row(s, watched).chopped(2) + '\n');
    const QByteArray headLf = history::Record::header(watched).chopped(2) + '\n';
    for (const QByteArray& before : {headLf, headLf + rowLf, headLf + rowLf + "2026-12-24T08:3"}) {
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(before);
        }
        history::Record::Opened o = history::Record::open(path, watched);
        QVERIFY2(o.record, qPrintable(QString::number(int(o.failure.kind))));
        QCOMPARE(o.record->lineEnd(), history::Record::LineEnd::Lf);
        QVERIFY(o.record->append(s));
        const QByteArray whole = before.first(before.lastIndexOf('\n') + 1);
        QCOMPARE(readAll(path), whole + rowLf);
    }
    // A new file, and one with a CRLF header, get CRLF.
    QFile::remove(path);
    for (int round = 0; round < 2; ++round) {
        history::Record::Opened o = history::Record::open(path, watched);
        QVERIFY(o.record);
        QCOMPARE(o.record->lineEnd(), history::Record::LineEnd::CrLf);
        QVERIFY(o.record->append(s));
    }
    const QByteArray row = history::Record::row(s, watched);
    QCOMPARE(readAll(path), history::Record::header(watched) + row + row);
}

void TestRecord::otherHeaderRefusedUntouched_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("another watch list") << history::Record::header(watch(u"DT101")) + "x\r\n";
    QTest::newRow("fewer columns") << history::Record::header({}) + "x\r\n";
    QTest::newRow("not a record at all") << QByteArray("a letter to a colleague\n");
    QTest::newRow("the header cut short") << history::Record::header(watch(u"DT100")).chopped(3);
    QTest::newRow("the header ending in CR alone")
        << history::Record::header(watch(u"DT100")).chopped(1) + "x\r";
    QTest::newRow("another list, in LF")
        << history::Record::header(watch(u"DT101")).chopped(2) + "\nx\n";
}

void TestRecord::otherHeaderRefusedUntouched() {
    QFETCH(QByteArray, content);
    const QString path = dir_.filePath("other.csv");
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QDateTime modified = QFileInfo(path).lastModified();
    QTest::qWait(20); // a write would move the modification time past this
    history::Record::Opened o = history::Record::open(path, watch(u"DT100"));
    QVERIFY(!o.record);
    QCOMPARE(o.failure.kind, history::RecordFailureKind::OtherHeader);
    QCOMPARE(readAll(path), content);
    QCOMPARE(QFileInfo(path).lastModified(), modified);
}

void TestRecord::openFailures_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<history::RecordFailureKind>("kind");
    QTest::newRow("folder missing")
        << dir_.filePath("gone/record.csv") << history::RecordFailureKind::FolderMissing;
    QTest::newRow("a folder") << dir_.path() << history::RecordFailureKind::IsAFolder;
    QTest::newRow("a full device") << "/dev/full" << history::RecordFailureKind::DiskFull;
    // A FIFO nobody reads fails at once instead of hanging the caller.
    const QString fifo = dir_.filePath("fifo");
    ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
    QTest::newRow("a FIFO with no reader") << fifo << history::RecordFailureKind::OpenFailed;
    if (::geteuid() != 0) {
        QTest::newRow("no permission")
            << "/proc/version" << history::RecordFailureKind::NoPermission;
    }
}

void TestRecord::openFailures() {
    QFETCH(QString, path);
    QFETCH(history::RecordFailureKind, kind);
    history::Record::Opened o = history::Record::open(path, {});
    QVERIFY(!o.record);
    QCOMPARE(o.failure.kind, kind);
}

// A file size limit stands in for a full disk at a chosen row: the row that does not fit is cut
// off again, the record stops, and what is left is the rows that were whole.
void TestRecord::writeErrorStopsWithWholeRows() {
    const QString path = dir_.filePath("full.csv");
    const commands::WatchList watched = watch(u"DT100,DT101:h,DT102:d32");
    const QByteArray head = history::Record::header(watched);
    const QByteArray row = history::Record::row(fullSample(), watched);

    struct sigaction ignore {};
    struct sigaction before {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &before);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);

    history::Record::Opened o = history::Record::open(path, watched);
    QVERIFY(o.record);
    rlimit limit = saved;
    limit.rlim_cur = static_cast<rlim_t>(head.size() + 2 * row.size() + row.size() / 2);
    setrlimit(RLIMIT_FSIZE, &limit);
    const bool first = o.record->append(fullSample());
    const bool second = o.record->append(fullSample());
    const bool third = o.record->append(fullSample()); // half of it would fit
    const bool fourth = o.record->append(fullSample());
    setrlimit(RLIMIT_FSIZE, &saved);
    sigaction(SIGXFSZ, &before, nullptr);

    QVERIFY(first);
    QVERIFY(second);
    QVERIFY(!third);
    QVERIFY(!fourth); // stopped: nothing more is tried
    QCOMPARE(o.record->failure().kind, history::RecordFailureKind::DiskFull);
    QCOMPARE(o.record->rowsWritten(), 2);
    QCOMPARE(readAll(path), head + row + row);
}

// A writer killed while it writes rows as fast as it can leaves whole rows only, and the next
// one continues the same file; five kills in a row.
void TestRecord::wholeRowsAfterSigkill() {
    const QString writer = qEnvironmentVariable("FP0RECORDWRITER");
    if (writer.isEmpty()) {
        QSKIP("FP0RECORDWRITER is not set");
    }
    const QString path = dir_.filePath("killed.csv");
    qint64 sizeBefore = 0;
    for (int round = 0; round < 5; ++round) {
        QProcess p;
        p.start(writer, {path});
        QVERIFY(p.waitForStarted(5000));
        QVERIFY(p.waitForReadyRead(5000));
        QCOMPARE(p.readLine().trimmed(), QByteArray("open"));
        // Kill it well into its rows: at least 64 kB more than the last round left.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > sizeBefore + 65536, 10000);
        p.kill(); // SIGKILL
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        sizeBefore = QFileInfo(path).size();
    }
    // Linux may cut a write that crosses a page when the writer is killed: the next open, as
    // each round's did, takes the cut row away.
    QVERIFY(history::Record::open(path, watch(u"DT100-DT119,DT200:d32")).record);
    const QByteArray content = readAll(path);
    QVERIFY(content.endsWith("\r\n"));
    const QList<QByteArray> lines = content.chopped(2).split('\n');
    QVERIFY(lines.size() > 100);
    const QByteArray header = history::Record::header(watch(u"DT100-DT119,DT200:d32"));
    QCOMPARE(lines.first() + '\n', header);
    const qsizetype commas = header.count(',');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        QVERIFY2(line.endsWith('\r') || i == lines.size() - 1, qPrintable(QString::number(i)));
        QVERIFY2(line.count(',') == commas, line.constData());
        QVERIFY2(line.startsWith("20") && line.contains(",RUN,"), line.constData());
    }
}

QTEST_GUILESS_MAIN(TestRecord)
#include "test_record.moc"
