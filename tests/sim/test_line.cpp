// The line's settings as the command line gives them: the forms of --tcp.

#include "sim/line.h"

#include <QTest>

using namespace sim;

// Feeds --tcp targets to parseTcpTarget and checks the host and port it returns or that it
// refuses. Good and bad rows share one table, and the flag in each decides whether the endpoint
// may be read at all.
class TestLine : public QObject {
    Q_OBJECT
private slots:
    void tcpTarget_data();
    void tcpTarget();
};

void TestLine::tcpTarget_data() {
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("good");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    auto good = [](const char* target, const char* host, int port) {
        QTest::newRow(target) << QString::fromLatin1(target) << true << QString::fromLatin1(host)
                              << port;
    };
    auto bad = [](const char* target) {
        QTest::addRow("bad '%s'", target) << QString::fromLatin1(target) << false << QString() << 0;
    };
    good("9094", "127.0.0.1", 9094);
    // Port 0 and port 65535 are both in range; 65536 below is the first one refused.
    good("0", "127.0.0.1", 0);
    good("65535", "127.0.0.1", 65535);
    good("0.0.0.0:9094", "0.0.0.0", 9094);
    good("localhost:1", "localhost", 1);
    good("plc-gw.local:502", "plc-gw.local", 502);
    // The brackets mark where the address ends and are not part of the host.
    good("[::1]:0", "::1", 0);
    good("[::]:9094", "::", 9094);
    bad("");
    bad("host:");
    bad(":9094");
    bad("65536");
    bad("127.0.0.1:99999");
    bad("-1");
    bad("+5");
    bad("9094x");
    bad("0x10");
    bad("[::1]");
    bad("[::1");
    bad("[::1]9094");
    bad("[]:9094");
    bad("[::1]:");
    // Without brackets the colons of the address cannot be told from the one before the port.
    bad("::1:9094");
    bad("a b:1");
    bad("host/x:1");
    bad(" 9094");
}

void TestLine::tcpTarget() {
    QFETCH(QString, target);
    QFETCH(bool, good);
    QFETCH(QString, host);
    QFETCH(int, port);
    std::string why;
    const auto endpoint = parseTcpTarget(target.toStdString(), why);
    QCOMPARE(endpoint.has_value(), good);
    // A reason is given exactly when the target is refused.
    QCOMPARE(why.empty(), good);
    if (good) {
        QCOMPARE(QString::fromStdString(endpoint->host), host);
        QCOMPARE(endpoint->port, port);
    }
}

QTEST_APPLESS_MAIN(TestLine)
#include "test_line.moc"
