// A value typed for a watched entry: the frame that writes it in the entry's format, or the
// refusal that sends nothing, at each format's limits.
#include "commands/entries.h"

#include <QTest>

// The refusal column of the data table holds this enum by value, and Qt's test tables store and
// fetch cells through the metatype system, so the declaration stands at global scope ahead of both
// functions that use it.
Q_DECLARE_METATYPE(commands::RefusalKind)

class TestWriteEntry : public QObject {
    Q_OBJECT
private slots:
    void writes_data();
    void writes();
};

// Qt Test calls this before writes() and then runs writes() once per row. Each row gives an entry,
// the typed text and either the whole frame or a refusal kind.
void TestWriteEntry::writes_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("frame"); // empty: refused
    QTest::addColumn<commands::RefusalKind>("refusal");
    using K = commands::RefusalKind;
    const K none = K::NoAddress; // not looked at when a frame is expected
    // -5 is FFFB as a 16-bit two's complement word and travels low byte first, so the data is
    // FBFF. The two 00100 fields are the first and last register, equal for a one-word entry.
    QTest::newRow("signed") << "DT100"
                            << "-5"
                            << "%01#WDD0010000100FBFF" << none;
    QTest::newRow("signed low end") << "DT100"
                                    << "-32768"
                                    << "%01#WDD001000010000"
                                       "80"
                                    << none;
    QTest::newRow("signed high end") << "DT100"
                                     << "32767"
                                     << "%01#WDD0010000100FF7F" << none;
    QTest::newRow("signed beyond") << "DT100"
                                   << "32768"
                                   << "" << K::OutOfRange;
    QTest::newRow("a fraction is no word") << "DT100"
                                           << "2.5"
                                           << "" << K::InvalidValue;
    // Digits outside ASCII still count as digits: the value is 12, hex 000C, sent as 0C00.
    QTest::newRow("full-width digits") << "DT100"
                                       << "１２"
                                       << "%01#WDD00100001000C00" << none;
    QTest::newRow("unsigned high end") << "DT7:u"
                                       << "65535"
                                       << "%01#WDD0000700007FFFF" << none;
    QTest::newRow("unsigned below") << "DT7:u"
                                    << "-1"
                                    << "" << K::OutOfRange;
    QTest::newRow("hex") << "DT7:h"
                         << "beef"
                         << "%01#WDD0000700007EFBE" << none;
    QTest::newRow("hex short") << "DT7:h"
                               << "F"
                               << "%01#WDD00007000070F00" << none;
    // Hex input is limited by its value and not by its length: 000FF has five digits but is 00FF
    // and fits, while 1FFFF in the next row does not.
    QTest::newRow("hex leading zeros") << "DT7:h"
                                       << "000FF"
                                       << "%01#WDD0000700007FF00" << none;
    QTest::newRow("hex five digits") << "DT7:h"
                                     << "1FFFF"
                                     << "" << K::OutOfRange;
    QTest::newRow("hex with a prefix") << "DT7:h"
                                       << "0x12"
                                       << "" << K::InvalidValue;
    // A d32 entry spans two registers, 00030 to 00031, low word first: -100000 is FFFE7960, so
    // 7960 goes out as 6079 and then FFFE as FEFF.
    QTest::newRow("pair") << "DT30:d32"
                          << "-100000"
                          << "%01#WDD00030000316079FEFF" << none;
    QTest::newRow("pair high end") << "DT30:d32"
                                   << "2147483647"
                                   << "%01#WDD0003000031FFFFFF7F" << none;
    QTest::newRow("pair beyond") << "DT30:d32"
                                 << "2147483648"
                                 << "" << K::OutOfRange;
    QTest::newRow("nothing") << "DT30"
                             << "  "
                             << "" << K::InvalidValue;
}

void TestWriteEntry::writes() {
    QFETCH(QString, entry);
    QFETCH(QString, typed);
    QFETCH(QString, frame);
    QFETCH(commands::RefusalKind, refusal);
    // The list is dereferenced unchecked, so the entry of every row must parse.
    const commands::WatchEntry e = commands::parseWatchList(entry).list->front();
    const commands::Outcome o = commands::writeEntry(e, typed);
    // A refused row must yield no request at all, and the early return keeps the checks on
    // o.request from dereferencing an empty one.
    if (frame.isEmpty()) {
        QVERIFY(!o.request);
        QVERIFY(o.refusal);
        QCOMPARE(o.refusal->kind, refusal);
        return;
    }
    QVERIFY(o.request);
    QCOMPARE(o.request->message.text, frame);
    QCOMPARE(o.request->kind, exchange::RequestKind::WriteRegister);
    QCOMPARE(o.request->subject, e.name());
}

QTEST_MAIN(TestWriteEntry)
#include "test_writeentry.moc"
