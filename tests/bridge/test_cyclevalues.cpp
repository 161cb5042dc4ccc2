// A cycle as the bridge publishes it: the record's names and texts, and the JSON object with
// numbers as numbers, digits of hex and binary as strings, a missing value as null.
#include "bridge/values.h"

#include "history/record.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

commands::WatchList listOf(const QString& text) {
    return *commands::parseWatchList(text).list;
}

} // namespace

class TestCycleValues : public QObject {
    Q_OBJECT
private slots:
    void namesAreTheRecordsColumns() {
        const commands::WatchList list = listOf(QStringLiteral("DT100,DT101:h,X1F"));
        const bridge::CycleValues values(list);
        QByteArray header = history::Record::header(list);
        header.chop(2);
        QCOMPARE(values.names().join(','), header.sliced(QByteArrayView("time,").size()));
    }

    void jsonOfEachFormat_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<qint64>("reading");
        QTest::addColumn<QByteArray>("json"); // the entry's member
        QTest::newRow("signed") << "DT100" << qint64(-5) << QByteArray("-5");
        QTest::newRow("unsigned") << "DT100:u" << qint64(65535) << QByteArray("65535");
        QTest::newRow("hex") << "DT100:h" << qint64(255) << QByteArray("\"00FF\"");
        QTest::newRow("hex32") << "DT100:h32" << qint64(1) << QByteArray("\"00000001\"");
        QTest::newRow("binary") << "DT100:b" << qint64(5) << QByteArray("\"0000000000000101\"");
        QTest::newRow("bcd") << "DT100:bcd" << qint64(0x0012) << QByteArray("12");
        QTest::newRow("bcd zero") << "DT100:bcd" << qint64(0) << QByteArray("0");
        QTest::newRow("not bcd") << "DT100:bcd" << qint64(0x00A0) << QByteArray("null");
        QTest::newRow("d32") << "DT100:d32" << qint64(-70000) << QByteArray("-70000");
        QTest::newRow("float") << "DT100:f" << qint64(0x40600000) << QByteArray("3.5");
        QTest::newRow("float nan") << "DT100:f" << qint64(0x7fc00000) << QByteArray("\"nan\"");
        QTest::newRow("float inf") << "DT100:f" << qint64(0x7f800000) << QByteArray("\"inf\"");
        QTest::newRow("contact") << "X1F" << qint64(1) << QByteArray("1");
    }
    void jsonOfEachFormat() {
        QFETCH(QString, entry);
        QFETCH(qint64, reading);
        QFETCH(QByteArray, json);
        const commands::WatchList list = listOf(entry);
        const bridge::CycleValues values(list);
        history::CycleSample sample;
        sample.time = QDateTime::fromMSecsSinceEpoch(0, Qt::UTC);
        sample.run = true;
        sample.dt = std::array<qint16, protocol::kFixedRegisters>{1, -2, 3, 4, 5};
        sample.x = 0x0003;
        // Y and R not read this cycle.
        sample.watched = {reading};
        QByteArray time;
        const QList<QByteArray> texts = values.texts(sample, time);
        const QByteArray object = values.json(time, texts);
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(object, &error);
        QVERIFY2(error.error == QJsonParseError::NoError, object.constData());
        QCOMPARE(doc.object().value(QLatin1String("time")).toString(),
                 QString::fromLatin1(history::Record::timeText(sample.time)));
        QCOMPARE(doc.object().value(QLatin1String("mode")).toString(), QStringLiteral("RUN"));
        QCOMPARE(doc.object().value(QLatin1String("DT1")).toInt(), -2);
        QCOMPARE(doc.object().value(QLatin1String("X1")).toInt(), 1);
        QVERIFY(doc.object().value(QLatin1String("Y0")).isNull());
        QVERIFY(object.contains("\"" + list.front().name().toLatin1() + "\":" + json + ",") ||
                object.endsWith("\"" + list.front().name().toLatin1() + "\":" + json + "}"));
    }
};

QTEST_GUILESS_MAIN(TestCycleValues)
#include "test_cyclevalues.moc"
