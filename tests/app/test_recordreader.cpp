// A record read back into the trend model: its series against what was written (each format,
// empty cells, either line end), a last row cut short, and the files that are no record or hold
// a broken row, each failing at the line that shows it.

#include "history/record.h"
#include "history/recordreader.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

// Writes records through history::Record, reads them back with history::readRecord into a
// TrendModel, and compares what arrives with what went in. Sample i is a pure function of its
// index, so the expected values are computed again from i instead of being stored. Tests build the
// bytes in memory, damage or rewrite them where needed, and put them in a temporary folder for the
// reader. Good files are checked series by series at each sample's time, refused ones by failure
// kind and by line, counted from 1 with the header.
Q_DECLARE_METATYPE(history::RecordReadFailureKind)

namespace {

// The optional is dereferenced unchecked, so the text must be a list that parseWatchList accepts.
commands::WatchList watch(QStringView text) {
    return *commands::parseWatchList(text).list;
}

// Each format is needed by its values in sampleAt: -70000 does not fit 16 bits, and 65535 does not
// fit a signed 16-bit number.
const commands::WatchList kList = watch(u"DT100,DT300:d32,DT101:u");
// The header names the columns without their formats: they read back as whole numbers.
const commands::WatchList kNamed = watch(u"DT100,DT300,DT101");
const qint64 kStart =
    QDateTime(QDate(2026, 12, 24), QTime(8, 30), QTimeZone(8 * 3600)).toMSecsSinceEpoch();

// Row i of a small record: every poll answered but for a few, so that empty cells are there.
history::CycleSample sampleAt(int i) {
    history::CycleSample s;
    s.time = QDateTime::fromMSecsSinceEpoch(kStart + i * 333, QTimeZone(8 * 3600));
    // Rows 3, 8, 13 and so on leave both the mode and DT0-DT4 empty, as they share this condition.
    if (i % 5 != 3) {
        s.run = i % 2 == 0;
        s.dt = {{qint16(i), qint16(-i), 300, -32768, 32767}};
    }
    // Flips the low bits by row while XF stays 1 for small i: row 9 gives 0x8008, so X0 is 0 and
    // X3 is 1. The replacements in refused_data depend on this.
    s.x = quint16(0x8001 ^ i);
    // The shift puts bit 0 of i in Y3: row 1 gives 0x0008. Rows 4, 11, 18 and so on have no Y at
    // all. The gaps here, in DT and in DT100 have different periods, so they fall together only
    // now and then.
    s.y = i % 7 == 4 ? std::nullopt : std::optional<quint16>(quint16(i << 3));
    s.r = quint8(i);
    s.watched = {i % 4 == 1 ? std::nullopt : std::optional<qint64>(-i), qint64(-70000 - i),
                 qint64(65535 - i)};
    return s;
}

QByteArray recordBytes(int rows) {
    QByteArray bytes = history::Record::header(kList);
    for (int i = 0; i < rows; ++i) {
        bytes += history::Record::row(sampleAt(i), kList);
    }
    return bytes;
}

// The name is fixed, so a second call with the same folder replaces the first file. The file
// closes on return, which flushes the bytes before the reader opens the path. A failed write only
// warns, and the path is returned all the same.
QString writeFile(const QTemporaryDir& dir, const QByteArray& bytes) {
    const QString path = dir.filePath(QStringLiteral("record.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        qWarning("cannot write %s", qPrintable(path));
    }
    return path;
}

// Gives nullopt where the model has nothing at t, which is how the tests see an empty cell. A
// single row's value is expected there, so min alone is enough.
std::optional<qint32> valueAt(const history::TrendModel& m, const QString& name, qint64 t) {
    const auto c = m.at(m.indexOf(name), t);
    return c ? std::optional<qint32>(c->min) : std::nullopt;
}

} // namespace

class TestRecordReader : public QObject {
    Q_OBJECT
private slots:
    void seriesAgainstTheFile_data();
    void seriesAgainstTheFile();
    void cutLastRowSkipped();
    void refused_data();
    void refused();
    void formatsFromTheCells_data();
    void formatsFromTheCells();
};

void TestRecordReader::seriesAgainstTheFile_data() {
    QTest::addColumn<bool>("lf");
    QTest::newRow("CRLF, as written") << false;
    QTest::newRow("LF, as a tool rewrote it") << true;
}

void TestRecordReader::seriesAgainstTheFile() {
    QFETCH(bool, lf);
    constexpr int kRows = 40;
    QByteArray bytes = recordBytes(kRows);
    // Done on the finished bytes, so both runs hold the same cells and differ in line ends only.
    if (lf) {
        bytes.replace("\r\n", "\n");
    }
    QTemporaryDir dir;
    history::TrendModel model;
    const history::RecordRead read = history::readRecord(writeFile(dir, bytes), model);
    QVERIFY(!read.failure);
    QCOMPARE(read.rows, kRows);
    QVERIFY(!read.cutRowSkipped);
    // The list differs from the one written: the header holds names only, and these cells all read
    // as plain decimals.
    QCOMPARE(read.watched, kNamed);
    QCOMPARE(model.cycles(), kRows);

    for (int i = 0; i < kRows; ++i) {
        const history::CycleSample s = sampleAt(i);
        const qint64 t = s.time.toMSecsSinceEpoch();
        const auto cell = [&](const QString& name) { return valueAt(model, name, t); };
        const auto dt0 = s.dt ? std::optional<qint32>((*s.dt)[0]) : std::nullopt;
        QCOMPARE(cell(QStringLiteral("DT0")), dt0);
        QCOMPARE(cell(QStringLiteral("DT3")), s.dt ? std::optional<qint32>(-32768) : std::nullopt);
        // sampleAt sets x and r in every row, so they are dereferenced unchecked, unlike dt and y.
        QCOMPARE(cell(QStringLiteral("XF")), std::optional<qint32>((*s.x >> 15) & 1));
        QCOMPARE(cell(QStringLiteral("X0")), std::optional<qint32>(*s.x & 1));
        QCOMPARE(cell(QStringLiteral("Y3")),
                 s.y ? std::optional<qint32>((*s.y >> 3) & 1) : std::nullopt);
        QCOMPARE(cell(QStringLiteral("R0")), std::optional<qint32>(*s.r & 1));
        const QStringList names = {"DT100", "DT300", "DT101"};
        for (int k = 0; k < names.size(); ++k) {
            const auto want = s.watched[std::size_t(k)];
            // The casts lose nothing: -70039 and 65535 both fit 32 signed bits.
            QCOMPARE(cell(names[k]), want ? std::optional<qint32>(qint32(*want)) : std::nullopt);
        }
    }
}

void TestRecordReader::cutLastRowSkipped() {
    // A writer killed in the middle of a row leaves its start behind, with no line end.
    const QByteArray whole = recordBytes(5);
    // Rows 0 to 4 are whole, so this would be the sixth. Keeping its half would make the counts
    // below 6 instead of 5.
    const QByteArray next = history::Record::row(sampleAt(5), kList);
    QTemporaryDir dir;
    history::TrendModel model;
    const history::RecordRead read =
        history::readRecord(writeFile(dir, whole + next.first(next.size() / 2)), model);
    QVERIFY(!read.failure);
    QVERIFY(read.cutRowSkipped);
    QCOMPARE(read.rows, 5);
    QCOMPARE(model.cycles(), 5);
}

void TestRecordReader::formatsFromTheCells_data() {
    // One watched column written in its format, its values, the list watched when it is opened,
    // and the entry it reads back as.
    QTest::addColumn<QString>("written");
    // Raw register contents, not the numbers shown: 0x40600000 under DT30:f is the float 3.5, and
    // 0x7FC00000 is a NaN.
    QTest::addColumn<QList<qint64>>("values");
    QTest::addColumn<QString>("watchedNow");
    QTest::addColumn<QString>("readAs");
    QTest::newRow("hex with letters") << "DT200:h" << QList<qint64>{0xBEEF, 0x0001} << ""
                                      << "DT200:h";
    QTest::newRow("hex of digits, its leading zeros")
        << "DT200:h" << QList<qint64>{0x0012, 0x0345} << ""
        << "DT200:h";
    QTest::newRow("hex pair") << "DT200:h32" << QList<qint64>{0x0000BEEF, 0x12345678} << ""
                              << "DT200:h32";
    QTest::newRow("binary") << "WR3:b" << QList<qint64>{0x8001, 0x0000} << ""
                            << "WR3:b";
    QTest::newRow("float") << "DT30:f" << QList<qint64>{0x40600000, 0x7FC00000} << ""
                           << "DT30:f";
    // A minus sign and no leading zero leave nothing that points to hexadecimal.
    QTest::newRow("decimal stays decimal") << "DT100" << QList<qint64>{1234, -5} << ""
                                           << "DT100";
    // The cells cannot tell these: the list watched now can, where its format fits every cell.
    QTest::newRow("BCD, told by the list")
        << "DT104:bcd" << QList<qint64>{0x0012, 0x1234} << "DT104:bcd"
        << "DT104:bcd";
    // 1234 and 5678 are just as good as decimals, so without the list this column would read back
    // as plain DT200.
    QTest::newRow("hex without a letter or zero, told by the list")
        << "DT200:h" << QList<qint64>{0x1234, 0x5678} << "DT200:h"
        << "DT200:h";
    // -5 is no hexadecimal cell, so the hint is dropped and the column stays decimal instead of
    // the file being refused.
    QTest::newRow("a list whose format does not fit")
        << "DT100" << QList<qint64>{-5, 70} << "DT100:h"
        << "DT100";
}

void TestRecordReader::formatsFromTheCells() {
    QFETCH(QString, written);
    QFETCH(QList<qint64>, values);
    QFETCH(QString, watchedNow);
    QFETCH(QString, readAs);
    const commands::WatchList list = watch(written);
    QByteArray bytes = history::Record::header(list);
    for (qsizetype i = 0; i < values.size(); ++i) {
        history::CycleSample s = sampleAt(int(i));
        // Replaces the three values of sampleAt with one, to match the single column of the list.
        s.watched = {values[i]};
        bytes += history::Record::row(s, list);
    }
    QTemporaryDir dir;
    history::TrendModel model;
    const history::RecordRead read =
        history::readRecord(writeFile(dir, bytes), model,
                            watchedNow.isEmpty() ? commands::WatchList{} : watch(watchedNow));
    QVERIFY2(!read.failure, qPrintable(QString::number(read.failure.line)));
    QCOMPARE(read.watched, watch(readAs));
    // front() needs an entry, which the comparison just above ensures: a mismatch has already left
    // the test.
    const commands::WatchEntry& entry = read.watched.front();
    for (qsizetype i = 0; i < values.size(); ++i) {
        const qint64 t = sampleAt(int(i)).time.toMSecsSinceEpoch();
        // The model holds keys, not raw contents, so the expected value goes through keyOf with
        // the format that was read back.
        QCOMPARE(valueAt(model, entry.name(), t),
                 history::TrendModel::keyOf(entry.format, values[i]));
    }
}

void TestRecordReader::refused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<history::RecordReadFailureKind>("kind");
    QTest::addColumn<qint64>("line");
    using K = history::RecordReadFailureKind;
    const QByteArray good = recordBytes(4); // lines 1..5
    // Row 9 starts PROG,9,-9,300,-32768,32767,0 after its time. The text replacements below search
    // for parts of this; with another index they could match nothing and leave the row whole.
    const QByteArray row = history::Record::row(sampleAt(9), kList);
    const QByteArray head = history::Record::header(kList);
    const auto withRow = [&](const QByteArray& broken) { return good + broken + row; };

    QTest::newRow("another program's CSV")
        << QByteArray("name,age\r\nBob,3\r\n") << K::NotARecord << qint64(1);
    QTest::newRow("empty file") << QByteArray() << K::NotARecord << qint64(1);
    // The length is given because the bytes contain NULs, at which a plain literal would end.
    QTest::newRow("a picture") << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10) << K::NotARecord
                               << qint64(1);
    QTest::newRow("a column no record has")
        << QByteArray(head.chopped(2) + ",DT100x\r\n") << K::NotARecord << qint64(1);
    QTest::newRow("a register twice")
        << QByteArray(head.chopped(2) + ",DT100\r\n") << K::NotARecord << qint64(1);
    // Half a row, but with a line end of its own, so it counts as broken and not as cut short.
    QTest::newRow("a cut row before a whole one")
        << withRow(row.first(row.size() / 2) + "\r\n") << K::BrokenRow << qint64(6);
    QTest::newRow("a cell too many")
        << withRow(row.chopped(2) + ",1\r\n") << K::BrokenRow << qint64(6);
    // The slice starts at the first comma, so the time cell is empty while the number of cells
    // stays right.
    QTest::newRow("no time") << withRow(row.sliced(row.indexOf(','))) << K::BrokenRow << qint64(6);
    QTest::newRow("a contact of 2")
        << withRow(QByteArray(row).replace(",32767,0,", ",32767,2,")) << K::BrokenRow << qint64(6);
    // DT100 written in hexadecimal under a header that names it decimal.
    history::CycleSample hex = sampleAt(9);
    // Row 9 has no DT100 value of its own (9 % 4 is 1), so this fills the empty cell.
    hex.watched[0] = 0xBEEF;
    const QByteArray hexRow = history::Record::row(hex, watch(u"DT100:h,DT300:d32,DT101:u"));
    QTest::newRow("hex in a decimal column") << withRow(hexRow) << K::BrokenRow << qint64(6);
    // 40000 is above 32767, the largest value of a signed 16-bit register.
    QTest::newRow("DT0 beyond 16 bits")
        << withRow(QByteArray(row).replace(",PROG,9,", ",PROG,40000,")) << K::BrokenRow
        << qint64(6);
    QTest::newRow("an empty line") << withRow("\r\n") << K::BrokenRow << qint64(6);
}

void TestRecordReader::refused() {
    QFETCH(QByteArray, bytes);
    QFETCH(history::RecordReadFailureKind, kind);
    QFETCH(qint64, line);
    QTemporaryDir dir;
    history::TrendModel model;
    const history::RecordRead read = history::readRecord(writeFile(dir, bytes), model);
    QCOMPARE(read.failure.kind, kind);
    QCOMPARE(read.failure.line, line);
}

QTEST_MAIN(TestRecordReader)
#include "test_recordreader.moc"
