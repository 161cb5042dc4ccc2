// The words of the watch list's refusals and the record's failures: each names what was wrong,
// and no two kinds read alike.

#include "wording/historytexts.h"

#include <QSet>
#include <QTest>

// Runs refused watch lists and numbered record failures through the wording functions and gathers
// the resulting sentences in sets, where two alike count once. Both tests also check that a text
// carries the entry or the path it is about, so the operator can tell what to correct.
class TestHistoryTexts : public QObject {
    Q_OBJECT
private slots:
    void everyRefusalNamesItsEntry();
    void everyRecordFailureNamesItsFile();
};

void TestHistoryTexts::everyRefusalNamesItsEntry() {
    const QStringList refused = {"DT10,,DT20", "WQ3",         "DT",      "DT1:q",    "DT100000",
                                 "DT5-DT2",    "DT1-DT3:d32", "DT7,DT7", "DT100,X4", "DT0-DT200",
                                 "T3:h",       "L2G",         "WR3-WL5"};
    QSet<QString> texts;
    QSet<int> kinds;
    for (const QString& list : refused) {
        const commands::WatchParse p = commands::parseWatchList(list);
        QVERIFY2(p.refusal, qPrintable(list));
        kinds.insert(int(p.refusal->kind));
        const QString text = wording::HistoryTexts::watchRefusal(*p.refusal);
        QVERIFY2(text.contains(p.refusal->entry), qPrintable(text));
        // With the entry cut out, just the fixed sentence is left. Two kinds that share a wording
        // then collide in the set whatever their entries were: 13 lists must leave 13 sentences.
        texts.insert(QString(text).replace(p.refusal->entry, QString()));
    }
    QCOMPARE(kinds.size(), refused.size());
    QCOMPARE(texts.size(), refused.size()); // a sentence for each kind
}

void TestHistoryTexts::everyRecordFailureNamesItsFile() {
    QSet<QString> texts;
    // Steps through the enumerators by number, so the two named here must stay the first and the
    // last; a kind added outside them would not be tried.
    for (int k = int(history::RecordFailureKind::FolderMissing);
         k <= int(history::RecordFailureKind::WriteFailed); ++k) {
        const history::RecordFailure f{history::RecordFailureKind(k), 5};
        const QString opened =
            wording::HistoryTexts::recordNotOpened(QStringLiteral("/x/r.csv"), f);
        const QString stopped = wording::HistoryTexts::recordStopped(QStringLiteral("/x/r.csv"), f);
        QVERIFY(opened.contains(u"/x/r.csv") && stopped.contains(u"/x/r.csv"));
        QVERIFY(opened != stopped);
        texts.insert(opened);
    }
    QVERIFY(texts.size() >= 6); // OpenFailed and WriteFailed both give the system's error number
}

QTEST_GUILESS_MAIN(TestHistoryTexts)
#include "test_historytexts.moc"
