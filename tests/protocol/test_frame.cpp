#include "protocol/frame.h"

#include <QTest>

using namespace protocol;

class TestFrame : public QObject {
    Q_OBJECT
private slots:
    void checkCode_data();
    void checkCode();
    void frameOfStatusPoll();
    void twoByteCharacter();
    void wireIsGbk();
    void halfCharacterDoesNotCarryOver();
};

void TestFrame::checkCode_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("code");
    QTest::newRow("DT poll") << "%01#RDD0000000004"
                             << "51";
    QTest::newRow("R poll") << "%01#RCP8R0000R0001R0002R0003R0004R0005R0006R0007"
                            << "7E";
    QTest::newRow("X poll, one digit padded") << "%01#RCCX00000000"
                                              << "0D";
    QTest::newRow("Y poll, one digit padded") << "%01#RCCY00000000"
                                              << "0C";
    QTest::newRow("status") << "%01#RT"
                            << "01";
    QTest::newRow("RUN") << "%01#RMR"
                         << "4A";
    QTest::newRow("PROG") << "%01#RMP"
                          << "48";
    QTest::newRow("empty") << ""
                           << "00";
}

void TestFrame::checkCode() {
    QFETCH(QString, text);
    QFETCH(QString, code);
    QCOMPARE(protocol::checkCode(text), code);
}

void TestFrame::frameOfStatusPoll() {
    const QString frame = protocol::frame(u"%01#RT");
    QCOMPARE(frame, QStringLiteral("%01#RT01\r"));
    QCOMPARE(frame.size(), 9);
    QCOMPARE(toWire(frame), QByteArray("%01#RT01\r"));
}

void TestFrame::twoByteCharacter() {
    // 中 is D6 D0 in GBK: the lead byte stands alone in the high half of the check code, the
    // trail byte meets the XOR of the ASCII characters.
    QCOMPARE(protocol::checkCode(u"中"), QStringLiteral("D6D0"));
    const QString ascii = QStringLiteral("%01#WCSR000");
    const QString text = ascii + QStringLiteral("中");
    const int asciiXor = protocol::checkCode(ascii).toInt(nullptr, 16);
    QCOMPARE(protocol::checkCode(text),
             QStringLiteral("D6") + QString::number(0xD0 ^ asciiXor, 16).toUpper());
    QCOMPARE(protocol::frame(text).size(), text.size() + 4 + 1);
}

void TestFrame::wireIsGbk() {
    QCOMPARE(toWire(u"中"), QByteArray("\xD6\xD0"));
    QCOMPARE(fromWire(QByteArray("%01$RC1\xD6\xD0")), QStringLiteral("%01$RC1中"));
}

void TestFrame::halfCharacterDoesNotCarryOver() {
    // The converters are kept between calls: a text or reply that ends in half a character
    // must not join the next one.
    const QChar highHalf(0xD83D);
    toWire(QString(highHalf)); // held back, waiting for its other half
    QCOMPARE(toWire(u"%01#RT"), QByteArray("%01#RT"));
    QVERIFY(!protocol::checkCode(QStringLiteral("%01#RT") + highHalf).isEmpty());
    QCOMPARE(protocol::checkCode(u"%01#RT"), QStringLiteral("01"));
    fromWire(QByteArray("\xD6")); // a lead byte with no trail byte
    QCOMPARE(fromWire(QByteArray("%01$RC1\r")), QStringLiteral("%01$RC1\r"));
}

QTEST_APPLESS_MAIN(TestFrame)
#include "test_frame.moc"
