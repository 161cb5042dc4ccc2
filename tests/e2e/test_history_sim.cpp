// The cycle with watched registers, the record and the trend's feed, against fp0sim on a real
// pty: each row of the cycle table as fp0sim answers it, a watched register the PLC refuses (for
// good, or once), the record's rows with the cells of a poll that went unanswered left empty, an
// entry that repeats a fixed column, and a record continued in its own line ending.
#include "simwindow.h"

#include "commands/watchlist.h"
#include "history/record.h"
#include "panel/trendwindow.h"
#include "wording/historytexts.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

commands::WatchList listOf(const char* text) {
    return *commands::parseWatchList(QString::fromLatin1(text)).list;
}

// The frames fp0sim received and what it sent back, in order: (command text, reply).
QList<std::pair<QString, QByteArray>> exchanges(sim::SimProcess& sim) {
    QList<std::pair<QString, QByteArray>> out;
    for (const sim::TraceRecord& e : sim.trace()) {
        if (e.rx) {
            out.append({QString::fromLatin1(e.text.chopped(e.text.endsWith('\r') ? 3 : 0)), {}});
        } else if (!out.isEmpty() && out.last().second.isEmpty()) {
            out.last().second = e.text;
        }
    }
    return out;
}

// The record's rows, each split into its cells, without the header; whole rows only.
QList<QList<QByteArray>> recordRows(const QString& path, QList<QByteArray>* header = nullptr) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    QList<QByteArray> lines = f.readAll().split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty()) {
        lines.removeLast();
    }
    QList<QList<QByteArray>> rows;
    for (const QByteArray& line : lines) {
        rows.append(line.trimmed().split(','));
    }
    if (!rows.isEmpty()) {
        const QList<QByteArray> head = rows.takeFirst();
        if (header) {
            *header = head;
        }
    }
    return rows;
}

bool markedRefused(panel::TrendWindow& trend, const QString& name) {
    const auto* box = trend.findChild<QCheckBox*>(QStringLiteral("show_") + name);
    return box && box->text() != name;
}

} // namespace

class TestHistorySim : public QObject {
    Q_OBJECT
private slots:
    void cycleTableAgainstSim();
    void refusedWatchedRegisterIsReportedOnceAndLeftOut();
    void refusalByItsCodeInTheRecord_data();
    void refusalByItsCodeInTheRecord();
    void recordHasRowsAndEmptyCellsOfATimedOutPoll();
    void entryOnAFixedRegisterRefused();
    void recordWithLfHeaderContinuedInLf();
};

void TestHistorySim::cycleTableAgainstSim() {
    SimWindow s;
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    for (const char* line :
         {"set DT0 100", "set DT1 -2", "set DT2 3", "set DT3 4", "set DT4 5", "set WX0 0x8001",
          "set R5 1", "mode run", "set Y2 1", "set DT100 -1", "set DT101 1", "set DT102 2",
          "set DT103 65535", "set DT200 0xABCD", "set DT300 -2", "set DT301 -1"}) {
        QVERIFY2(s.sim.command(QString::fromLatin1(line)).startsWith(u"ok"), line);
    }
    // A run of four, one in hexadecimal too far to merge, a 32-bit pair: three frames.
    s.window.session.setWatchList(listOf("DT100-DT103,DT200:h,DT300:d32"));
    const exchange::CycleTable& table = s.window.scheduler.cycle();
    QCOMPARE(table.size(), std::size_t(8));
    for (int i = 0; i < protocol::kFixedPolls; ++i) {
        QCOMPARE(table[std::size_t(i)].message, protocol::polls()[std::size_t(i)]);
    }
    QCOMPARE(table[5].message, protocol::readRegisters(100, 103));
    QCOMPARE(table[6].message, protocol::readRegisters(200, 200));
    QCOMPARE(table[7].message, protocol::readRegisters(300, 301));

    QSignalSpy cycles(&s.window.session, &history::Session::cycleCompleted);
    s.window.start();
    QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= 2, 5000);
    QVERIFY(s.messages.shown.isEmpty());

    // Every row goes out in the table's order, and fp0sim's reply is as long as the row awaits.
    const auto ex = exchanges(s.sim);
    QVERIFY(ex.size() >= 2 * int(table.size()));
    for (std::size_t i = 0; i < 2 * table.size(); ++i) {
        const protocol::Message& row = table[i % table.size()].message;
        QCOMPARE(ex[qsizetype(i)].first, row.text);
        QCOMPARE(ex[qsizetype(i)].second.size(), qsizetype(row.replyLength));
    }

    // And each reply decoded into what the cycle read.
    const auto sample = cycles.last().at(0).value<history::CycleSample>();
    QCOMPARE(sample.dt, (std::array<qint16, 5>{100, -2, 3, 4, 5}));
    QCOMPARE(sample.x, quint16(0x8001));
    QCOMPARE(sample.y, quint16(0x0004));
    QCOMPARE(sample.r, quint8(0x20));
    QCOMPARE(sample.run, true);
    const std::vector<std::optional<qint64>> watched = {-1, 1, 2, -1, 0xABCD, -2};
    QCOMPARE(sample.watched, watched);
    QCOMPARE(s.window.ui.registerBoxes[0]->text(), QStringLiteral("100"));
    QCOMPARE(s.window.ui.linkStatus->text(),
             panel::PanelWindow::linkStatusText(exchange::LinkStatus::Ok));

    // The trend is fed the cycle, and its status line the exchanges.
    QCOMPARE(s.window.trend()->model().cycles(), qint64(cycles.size()));
    QCOMPARE(s.window.scheduler.counts().timedOut, 0);
    QVERIFY(s.window.scheduler.counts().answered >= 16);
    QVERIFY(s.window.scheduler.cycleMedianMs().has_value());
}

void TestHistorySim::refusedWatchedRegisterIsReportedOnceAndLeftOut() {
    SimWindow s;
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    s.must(QStringLiteral("set DT101 77"));
    // Every frame that starts reading at DT100 is refused: the merged one, then DT100 alone.
    s.must(QStringLiteral("fault error 61 1000000 RDD00100"));
    s.window.session.setWatchList(listOf("DT100,DT101"));
    QSignalSpy cycles(&s.window.session, &history::Session::cycleCompleted);
    s.window.start();

    const auto refusedBox = [&] {
        for (QCheckBox* box : s.window.trend()->findChildren<QCheckBox*>()) {
            if (box->text().startsWith(u"DT100") && box->text() != u"DT100") {
                return true;
            }
        }
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(refusedBox(), 5000);
    const qsizetype at = cycles.size();
    QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= at + 5, 5000);

    // Once merged, once alone, then never again; DT101 goes on being read on its own.
    const QStringList sent = s.received();
    QCOMPARE(sent.count(protocol::readRegisters(100, 101).text), 1);
    QCOMPARE(sent.count(protocol::readRegisters(100, 100).text), 1);
    QVERIFY(sent.count(protocol::readRegisters(101, 101).text) >= 5);
    const auto last = cycles.last().at(0).value<history::CycleSample>();
    QCOMPARE(last.watched, (std::vector<std::optional<qint64>>{std::nullopt, 77}));
    // No box, and the line is fine.
    QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.shown.join(u'\n')));
    QCOMPARE(s.window.ui.linkStatus->text(),
             panel::PanelWindow::linkStatusText(exchange::LinkStatus::Ok));
    QCOMPARE(s.window.scheduler.counts().refused, 2);

    // A new list reads it again.
    s.must(QStringLiteral("fault clear"));
    s.window.session.setWatchList(listOf("DT100,DT101:u"));
    QTRY_VERIFY_WITH_TIMEOUT(!refusedBox(), 1000);
    const qsizetype before = s.received().count(protocol::readRegisters(100, 101).text);
    QTRY_VERIFY_WITH_TIMEOUT(s.received().count(protocol::readRegisters(100, 101).text) > before,
                             5000);
}

// One refusal of DT100's frame, as the record shows it: a busy PLC or a damaged frame costs that
// cycle's cell and DT100 is read again in the next; a code that says the register is wrong leaves
// it out from then on, marked in the trend.
void TestHistorySim::refusalByItsCodeInTheRecord_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("leftOut");
    QTest::newRow("53 busy") << 53 << false;
    QTest::newRow("40 check code: the frame came damaged") << 40 << false;
    QTest::newRow("41 format: the frame came damaged") << 41 << false;
    QTest::newRow("61 data error") << 61 << true;
    QTest::newRow("66 address error") << 66 << true;
}

void TestHistorySim::refusalByItsCodeInTheRecord() {
    QFETCH(int, code);
    QFETCH(bool, leftOut);
    SimWindow s;
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    s.must(QStringLiteral("set DT100 55"));
    s.must(QStringLiteral("fault error %1 1 RDD00100").arg(code));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.csv"));
    s.window.session.setWatchList(listOf("DT100"));
    QVERIFY(!s.window.session.startRecord(path));
    QSignalSpy cycles(&s.window.session, &history::Session::cycleCompleted);
    s.window.start();
    QTRY_VERIFY_WITH_TIMEOUT(s.window.scheduler.counts().refused == 1, 5000);
    const qsizetype at = cycles.size();
    QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= at + 4, 6000);
    s.window.session.stopRecord();

    QList<QByteArray> header;
    const QList<QList<QByteArray>> rows = recordRows(path, &header);
    QCOMPARE(header.count("DT100"), 1);
    const qsizetype column = header.indexOf("DT100");
    QByteArrayList cells;
    for (const QList<QByteArray>& row : rows) {
        QCOMPARE(row.size(), header.size());
        cells.append(row[column]);
    }
    const QString seen = QString::fromLatin1(cells.join('|'));
    // The refused cycle's cell is empty, and no other before it.
    const qsizetype refusedRow = cells.indexOf(QByteArray());
    QVERIFY2(refusedRow >= 0, qPrintable(seen));
    QVERIFY2(rows.size() >= refusedRow + 4, qPrintable(seen));
    const QStringList sent = s.received();
    const qsizetype reads = sent.count(protocol::readRegisters(100, 100).text);
    if (leftOut) {
        for (qsizetype i = refusedRow; i < cells.size(); ++i) {
            QVERIFY2(cells[i].isEmpty(), qPrintable(seen));
        }
        QCOMPARE(reads, qsizetype(1)); // never again
        QVERIFY(markedRefused(*s.window.trend(), QStringLiteral("DT100")));
    } else {
        for (qsizetype i = refusedRow + 1; i < cells.size(); ++i) {
            QCOMPARE(cells[i], QByteArray("55"));
        }
        QVERIFY2(reads >= cells.size(), qPrintable(QString::number(reads)));
        QVERIFY(!markedRefused(*s.window.trend(), QStringLiteral("DT100")));
    }
    // No box, the line fine, and a single refusal.
    QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.shown.join(u'\n')));
    QCOMPARE(s.window.ui.linkStatus->text(),
             panel::PanelWindow::linkStatusText(exchange::LinkStatus::Ok));
    QCOMPARE(s.window.scheduler.counts().refused, 1);
    QCOMPARE(s.window.scheduler.counts().timedOut, 0);
}

void TestHistorySim::recordHasRowsAndEmptyCellsOfATimedOutPoll() {
    SimWindow s;
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    s.must(QStringLiteral("set DT0 42"));
    s.must(QStringLiteral("set DT100 -5"));
    s.must(QStringLiteral("set WX0 1"));
    // The first X read goes unheard: its cycle's row has the cells of X, Y and mode empty.
    s.must(QStringLiteral("fault silence RCCX"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.csv"));
    s.window.session.setWatchList(listOf("DT100"));
    QVERIFY(!s.window.session.startRecord(path));
    QVERIFY(!s.window.recordAction->isEnabled());
    QVERIFY(s.window.stopRecordAction->isEnabled());
    QSignalSpy cycles(&s.window.session, &history::Session::cycleCompleted);
    s.window.start();
    QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= 3, 6000);
    s.window.session.stopRecord();
    QVERIFY(s.window.recordAction->isEnabled());

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    QVERIFY(lines.size() >= 4);
    QVERIFY(lines.last().isEmpty()); // whole rows only, each ending in CRLF
    const QList<QByteArray> header = lines[0].trimmed().split(',');
    QCOMPARE(header.size(), 2 + 5 + 16 + 16 + 8 + 1);
    QCOMPARE(header.last(), QByteArray("DT100"));
    const auto cell = [&](const QList<QByteArray>& row, const char* name) {
        return row.value(header.indexOf(QByteArray(name)));
    };
    const QList<QByteArray> first = lines[1].trimmed().split(',');
    QCOMPARE(first.size(), header.size());
    QCOMPARE(cell(first, "DT0"), QByteArray("42"));
    QCOMPARE(cell(first, "R0"), QByteArray("0"));
    QCOMPARE(cell(first, "X0"), QByteArray());
    QCOMPARE(cell(first, "YF"), QByteArray());
    QCOMPARE(cell(first, "mode"), QByteArray());
    const QList<QByteArray> later = lines[2].trimmed().split(',');
    QCOMPARE(cell(later, "X0"), QByteArray("1"));
    QCOMPARE(cell(later, "X1"), QByteArray("0"));
    QCOMPARE(cell(later, "mode"), QByteArray("RUN"));
    QCOMPARE(cell(later, "DT100"), QByteArray("-5"));
    QVERIFY(s.messages.shown.isEmpty());
    QCOMPARE(s.window.scheduler.counts().timedOut, 1);
}

// DT4 watched in hex would be a second DT4 column: the trend window's entry refuses it in a box
// naming the entry, and the cycle, the record and its header go on as they were.
void TestHistorySim::entryOnAFixedRegisterRefused() {
    SimWindow s;
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    s.must(QStringLiteral("set DT4 -1"));
    s.must(QStringLiteral("set DT100 9"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.csv"));
    s.window.session.setWatchList(listOf("DT100"));
    QVERIFY(!s.window.session.startRecord(path));
    QSignalSpy cycles(&s.window.session, &history::Session::cycleCompleted);
    s.window.start();
    QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= 1, 5000);

    auto* edit = s.window.trend()->findChild<QLineEdit*>(QStringLiteral("watchList"));
    QVERIFY(edit);
    edit->setText(QStringLiteral("DT100,DT4:h"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(s.messages.shown,
             QStringList{wording::HistoryTexts::watchRefusal(
                 {commands::WatchRefusalKind::FixedPoll, QStringLiteral("DT4:h")})});
    QCOMPARE(edit->text(), QStringLiteral("DT100"));
    QCOMPARE(s.window.session.cycle().watchList(), listOf("DT100"));
    QVERIFY(s.window.stopRecordAction->isEnabled()); // the record goes on
    const qsizetype at = cycles.size();
    QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= at + 2, 5000);
    s.window.session.stopRecord();

    QList<QByteArray> header;
    const QList<QList<QByteArray>> rows = recordRows(path, &header);
    QCOMPARE(QSet<QByteArray>(header.begin(), header.end()).size(), header.size());
    QVERIFY(rows.size() >= 3);
    QCOMPARE(rows.last().value(header.indexOf("DT4")), QByteArray("-1"));
    QCOMPARE(rows.last().value(header.indexOf("DT100")), QByteArray("9"));
    QCOMPARE(s.received().count(protocol::readRegisters(4, 4).text), 0);
}

// A record whose lines end in LF (an editor rewrote it) is continued, in LF.
void TestHistorySim::recordWithLfHeaderContinuedInLf() {
    SimWindow s;
    QVERIFY2(s.sim.isRunning(), qPrintable(s.sim.errorString()));
    s.must(QStringLiteral("set DT100 -3"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("record.csv"));
    const commands::WatchList list = listOf("DT100");
    history::CycleSample earlier;
    earlier.time = QDateTime::currentDateTime();
    earlier.watched = {-3};
    const QByteArray before = history::Record::header(list).replace("\r\n", "\n") +
                              history::Record::row(earlier, list, history::Record::LineEnd::Lf);
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    s.window.session.setWatchList(list);
    QVERIFY(!s.window.session.startRecord(path));
    QSignalSpy cycles(&s.window.session, &history::Session::cycleCompleted);
    s.window.start();
    QTRY_VERIFY_WITH_TIMEOUT(cycles.size() >= 2, 5000);
    s.window.session.stopRecord();
    QVERIFY2(s.messages.shown.isEmpty(), qPrintable(s.messages.shown.join(u'\n')));

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray all = f.readAll();
    QVERIFY(all.startsWith(before));
    QVERIFY(!all.contains('\r'));
    QVERIFY(all.endsWith('\n'));
    const QList<QList<QByteArray>> rows = recordRows(path);
    QVERIFY(rows.size() >= 3);
    QCOMPARE(rows.last().last(), QByteArray("-3"));
}

QTEST_MAIN(TestHistorySim)
#include "test_history_sim.moc"
