#include "protocol/frame.h"
#include "protocol/reply.h"

#include <QTest>

using protocol::acceptReply;

namespace {
QString reply(const QString& body) {
    return protocol::frame(body);
}
} // namespace

class TestReply : public QObject {
    Q_OBJECT
private slots:
    void accept_data();
    void accept();
};

void TestReply::accept_data() {
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("taken"); // empty: not a reply

    const QString good = reply(QStringLiteral("%01$RC1"));
    QTest::newRow("good") << good << "RC" << 10 << good;
    QTest::newRow("wrong command code") << reply(QStringLiteral("%01$RD1")) << "RC" << 10 << "";
    QString badBcc = good;
    badBcc[7] = u'0' == badBcc[7] ? u'1' : u'0';
    QTest::newRow("wrong check code") << badBcc << "RC" << 10 << "";
    const QString error = reply(QStringLiteral("%01!42"));
    QTest::newRow("check code not given") << "%01$RC1**\r" << "RC" << 10 << "%01$RC1**\r";
    QTest::newRow("error reply of awaited length") << error << "WC" << 9 << error;
    QTest::newRow("error reply to a longer wait") << error + "xxxx"
                                                  << "RC" << 13 << "";
    QTest::newRow("short") << good.left(9) << "RC" << 10 << "";
    QTest::newRow("extra characters after") << good + "junk"
                                            << "RC" << 10 << good;
    const QString dt = reply(QStringLiteral("%01$RD0100"));
    QTest::newRow("two replies run together, first answers") << good + dt << "RC" << 10 << good;
    QTest::newRow("two replies run together, stale first")
        << reply(QStringLiteral("%01$RC1")) + dt << "RD" << 13 << "";
    QTest::newRow("other station") << reply(QStringLiteral("%02$RC1")) << "RC" << 10 << "";
    QTest::newRow("command echo is not a reply")
        << reply(QStringLiteral("%01#RC1")) << "RC" << 10 << "";
    QString noCr = good;
    noCr[9] = u'\n';
    QTest::newRow("no carriage return at the end") << noCr << "RC" << 10 << "";
    QTest::newRow("garbage") << "\x01\x02garbage!!"
                             << "RC" << 10 << "";
    QTest::newRow("empty") << ""
                           << "RC" << 10 << "";
}

void TestReply::accept() {
    QFETCH(QString, received);
    QFETCH(QString, code);
    QFETCH(int, length);
    QFETCH(QString, taken);
    const auto result = acceptReply(received, code, length);
    if (taken.isEmpty()) {
        QVERIFY(!result);
    } else {
        QVERIFY(result);
        QCOMPARE(result->text, taken);
    }
}

QTEST_APPLESS_MAIN(TestReply)
#include "test_reply.moc"
