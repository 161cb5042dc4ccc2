// The helpers other tests stand on: the trace parser, and a pty pair with a client at the end.

#include "support/ptypair.h"
#include "support/serialend.h"
#include "support/simprocess.h"

#include <QTest>

// Checks the trace parser on fixed text, and the serial client against a real pty pair, so that a
// failure in other tests can be told from one in their helpers.
class TestSupport : public QObject {
    Q_OBJECT
private slots:
    void unescape_data();
    void unescape();
    void parseTrace();
    void ptyPairCarriesBothWays();
    void ptyPairSeesTheClientGo();
};

void TestSupport::unescape_data() {
    QTest::addColumn<QByteArray>("escaped");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("plain") << QByteArray("%01#RT01") << QByteArray("%01#RT01");
    // The doubled backslash puts the two characters '\' and 'r' in the input; the expected side
    // holds one real CR.
    QTest::newRow("CR") << QByteArray("%01#RT01\\r") << QByteArray("%01#RT01\r");
    // The length is given because the bytes begin with a NUL, at which a plain C string would end.
    QTest::newRow("hex") << QByteArray("\\x00\\xFF") << QByteArray("\x00\xFF", 2);
    QTest::newRow("backslash") << QByteArray("a\\\\b") << QByteArray("a\\b");
}

void TestSupport::unescape() {
    QFETCH(QByteArray, escaped);
    QFETCH(QByteArray, bytes);
    QCOMPARE(sim::SimProcess::unescape(escaped), bytes);
}

// The header line must yield no entry, and the second record has a blank in its text, which a
// parser that kept only the fourth field would cut to "a".
void TestSupport::parseTrace() {
    const auto entries = sim::SimProcess::parseTrace(QStringLiteral("ok+ 2\n"
                                                                    "10 20 rx %01#RT01\\r\n"
                                                                    "30 40 tx a b\\x01"));
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries[0].firstUs, 10);
    QCOMPARE(entries[0].lastUs, 20);
    QVERIFY(entries[0].rx);
    QCOMPARE(entries[0].text, QByteArray("%01#RT01\r"));
    QVERIFY(!entries[1].rx);
    QCOMPARE(entries[1].text, QByteArray("a b\x01"));
}

void TestSupport::ptyPairCarriesBothWays() {
    PtyPair pty;
    QVERIFY(pty.isOpen());
    SerialEnd client(pty.slavePath());
    QVERIFY2(client.isOpen(), qPrintable(client.errorString()));

    QVERIFY(client.write("%01#RT01\r") > 0);
    QCOMPARE(pty.readUntil('\r', 2000), QByteArray("%01#RT01\r"));

    // Two replies in one write: the client reads them one at a time.
    QVERIFY(pty.write("%01$RM14\r%01$RM14\r"));
    // Both replies may arrive in a single system read; the second then comes from what the client
    // held back after the first '\r'.
    QCOMPARE(client.read(2000).bytes, QByteArray("%01$RM14\r"));
    QCOMPARE(client.read(2000).bytes, QByteArray("%01$RM14\r"));
}

void TestSupport::ptyPairSeesTheClientGo() {
    PtyPair pty;
    {
        // The inner scope closes the client before the master reads, so the byte must outlive its
        // sender.
        SerialEnd client(pty.slavePath());
        QVERIFY(client.isOpen());
        client.write("x");
    }
    // The pair's own hold on the slave keeps the master from hanging up.
    QCOMPARE(pty.read(1000), QByteArray("x"));
    SerialEnd again(pty.slavePath());
    QVERIFY(again.isOpen());
}

QTEST_APPLESS_MAIN(TestSupport)
#include "test_support.moc"
