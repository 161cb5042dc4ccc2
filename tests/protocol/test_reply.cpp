/*
 * Tests how received characters become a reply, from the strictest judgement to the loosest.
 * acceptReply takes text that begins at the reply and checks it against the awaited code, length
 * and data. scanReply looks for such a reply in raw bytes, past noise and replies that do not fit,
 * and says how many bytes are used up and how many it needs next. replyStartIn and holdsWholeReply
 * know just the station, and tell whether a reply has begun or stands there complete. Most rows
 * build their input with the real framing, so a row meant to fail for its content still has a
 * correct check code.
 */
#include "protocol/frame.h"
#include "protocol/reply.h"

#include <QTest>

using protocol::Message;
using protocol::ReplyData;

Q_DECLARE_METATYPE(protocol::Message)
Q_DECLARE_METATYPE(protocol::ReplyData)

namespace {
// Adds the check code and the carriage return, so seven characters of body become a reply of ten.
QString reply(const QString& body) {
    return protocol::frame(body);
}
QByteArray wire(const QString& body) {
    return protocol::toWire(protocol::frame(body));
}
} // namespace

class TestReply : public QObject {
    Q_OBJECT
private slots:
    void accept_data();
    void accept();
    void scan_data();
    void scan();
    void listedErrorCodes();
    void replyStart_data();
    void replyStart();
    void wholeReply_data();
    void wholeReply();
};

// The length column is the full length of the awaited normal reply: %01$RC1 is 7 characters, and
// the check code and carriage return make it 10.
void TestReply::accept_data() {
    QTest::addColumn<QString>("received");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("length");
    QTest::addColumn<ReplyData>("data");
    QTest::addColumn<QString>("taken"); // empty: not a reply
    QTest::addColumn<int>("errorCode"); // -1: a normal reply

    const ReplyData digits = ReplyData::Digits;
    const ReplyData hex = ReplyData::Hex;
    const ReplyData none = ReplyData::None;
    const QString good = reply(QStringLiteral("%01$RC1"));
    QTest::newRow("good") << good << "RC" << 10 << digits << good << -1;
    QTest::newRow("wrong command code")
        << reply(QStringLiteral("%01$RD1")) << "RC" << 10 << digits << "" << -1;
    // Place 7 is the first check digit, right after the seven characters of the body. The choice
    // between 0 and 1 makes sure the digit really changes, whatever the right one is.
    QString badBcc = good;
    badBcc[7] = u'0' == badBcc[7] ? u'1' : u'0';
    QTest::newRow("wrong check code") << badBcc << "RC" << 10 << digits << "" << -1;
    // ** in place of the check code means that none was given, and the reply is taken without
    // comparing.
    QTest::newRow("check code not given") << "%01$RC1**\r"
                                          << "RC" << 10 << digits << "%01$RC1**\r" << -1;
    const QString error = reply(QStringLiteral("%01!42"));
    // An error reply does not echo the command code, so it is accepted for WC or RC alike. It is 9
    // characters long: six of body, two of check code and the carriage return.
    QTest::newRow("error reply of awaited length") << error << "WC" << 9 << none << error << 42;
    // The awaited reply has 13 characters, and so does this text, but the ! means it is already
    // complete at nine. The accepted text stops there and the xxxx is cut off.
    QTest::newRow("error reply to a longer wait: complete at nine")
        << error + "xxxx"
        << "RC" << 13 << hex << error << 42;
    // The check code is right, yet 4x gives no number to report, so this counts as no reply and
    // not as an error with an unknown code.
    QTest::newRow("error reply without two digits")
        << reply(QStringLiteral("%01!4x")) << "RC" << 13 << hex << "" << -1;
    QTest::newRow("short") << good.left(9) << "RC" << 10 << digits << "" << -1;
    QTest::newRow("extra characters after") << good + "junk"
                                            << "RC" << 10 << digits << good << -1;
    const QString dt = reply(QStringLiteral("%01$RD0100"));
    QTest::newRow("two replies run together, first answers")
        << good + dt << "RC" << 10 << digits << good << -1;
    // acceptReply is called without a station here and then expects station 1.
    QTest::newRow("other station")
        << reply(QStringLiteral("%02$RC1")) << "RC" << 10 << digits << "" << -1;
    QTest::newRow("command echo is not a reply")
        << reply(QStringLiteral("%01#RC1")) << "RC" << 10 << digits << "" << -1;
    // Place 9 is the last of the ten characters; the length and the check code are still right, so
    // the missing carriage return alone refuses it.
    QString noCr = good;
    noCr[9] = u'\n';
    QTest::newRow("no carriage return at the end") << noCr << "RC" << 10 << digits << "" << -1;
    QTest::newRow("garbage") << "\x01\x02garbage!!"
                             << "RC" << 10 << digits << "" << -1;
    QTest::newRow("empty") << ""
                           << "RC" << 10 << digits << "" << -1;
    // The data must be what the protocol puts there, even under a correct check code.
    const QString hexWord = reply(QStringLiteral("%01$RCa0F1"));
    QTest::newRow("hex data, either case") << hexWord << "RC" << 13 << hex << hexWord << -1;
    QTest::newRow("non-hex data") << reply(QStringLiteral("%01$RC00G0")) << "RC" << 13 << hex << ""
                                  << -1;
    // The check code is computed over the x and matches, so it is the Digits rule for the data
    // that refuses this one.
    QTest::newRow("contact state not a digit")
        << reply(QStringLiteral("%01$RCx")) << "RC" << 10 << digits << "" << -1;
    QTest::newRow("data where none is carried")
        << reply(QStringLiteral("%01$WD")) + ""
        << "WD" << 9 << none << reply(QStringLiteral("%01$WD")) << -1;
}

void TestReply::accept() {
    QFETCH(QString, received);
    QFETCH(QString, code);
    QFETCH(int, length);
    QFETCH(ReplyData, data);
    QFETCH(QString, taken);
    QFETCH(int, errorCode);
    const auto result = protocol::acceptReply(received, code, length, data);
    // An empty expected text means no reply, and the function must return here because there is no
    // result to look into.
    if (taken.isEmpty()) {
        QVERIFY(!result);
        return;
    }
    QVERIFY(result);
    QCOMPARE(result->text, taken);
    QCOMPARE(result->errorCode.value_or(-1), errorCode);
}

// consumed counts the bytes the caller may drop from the front of its buffer. wanted counts from
// the start of that same buffer, dropped bytes included, and says how long it must be before
// another scan is useful.
void TestReply::scan_data() {
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<Message>("awaited");
    QTest::addColumn<QString>("taken"); // empty: no reply yet
    QTest::addColumn<int>("consumed");
    QTest::addColumn<int>("wanted");

    const Message x = protocol::readContactWords(u'X', 0, 0); // 13 characters back
    const QByteArray word = wire(QStringLiteral("%01$RC0100"));
    const QByteArray error = wire(QStringLiteral("%01!61"));
    QTest::newRow("clean reply") << word << x << QString::fromLatin1(word) << 13 << 0;
    // Nine is the length of an error reply, the shortest that can come, so a scan is worthwhile
    // from there on.
    QTest::newRow("nothing yet") << QByteArray() << x << "" << 0 << 9;
    // The $ in the first nine bytes rules out an error reply, so the full 13 are awaited. Nothing
    // is consumed, because these bytes are part of the reply.
    QTest::newRow("the first nine: a normal reply, four more to come")
        << word.left(9) << x << "" << 0 << 13;
    QTest::newRow("an error reply at nine") << error << x << QString::fromLatin1(error) << 9 << 0;
    QTest::newRow("a stray 0x00 before the reply")
        << QByteArray(1, '\0') + word << x << QString::fromLatin1(word) << 14 << 0;
    QTest::newRow("a stray 0xFF before the reply")
        << QByteArray(1, '\xFF') + word << x << QString::fromLatin1(word) << 14 << 0;
    QTest::newRow("many stray bytes")
        << QByteArray(40, '\xFF') + word << x << QString::fromLatin1(word) << 53 << 0;
    // The length 4 is given because the zero byte would otherwise end the string. All four bytes
    // are dropped, and nine more after them make 13.
    QTest::newRow("noise only: dropped, nine more awaited")
        << QByteArray("\xFF\x00zz", 4) << x << "" << 4 << 13;
    // The stray byte is consumed but the five bytes of the started reply are kept; 1 + 9 gives 10.
    QTest::newRow("a stray byte, the reply still coming")
        << QByteArray(1, '\0') + word.left(5) << x << "" << 1 << 10;
    // The broken reply is 8 bytes with its carriage return and the good one 13, so 21 are
    // consumed. The search must begin again inside the damaged text and not give up on it.
    QTest::newRow("a broken reply, then the good one")
        << word.left(7) + "\r" + word << x << QString::fromLatin1(word) << 21 << 0;
    QTest::newRow("a reply to another command, then the awaited one")
        << wire(QStringLiteral("%01$RD0100")) + word << x << QString::fromLatin1(word) << 26 << 0;
    QTest::newRow("a wrong check code, then the good reply")
        << QByteArray("%01$RC010000\r") + word << x << QString::fromLatin1(word) << 26 << 0;
    // Station 7 on a line shared with station 1: only station 7's reply answers its frame.
    const Message x7 = protocol::readContactWords(u'X', 0, 0, 7);
    const QByteArray word7 = wire(QStringLiteral("%07$RC0100"));
    QTest::newRow("station 7's reply") << word7 << x7 << QString::fromLatin1(word7) << 13 << 0;
    // The foreign reply is complete and is skipped whole: 13 bytes consumed, and nine more after
    // them make 22.
    QTest::newRow("station 1's reply to a frame for station 7: no reply, skipped")
        << word << x7 << "" << 13 << 22;
    QTest::newRow("station 1's error reply to a frame for station 7")
        << error << x7 << "" << 9 << 18;
    QTest::newRow("station 1's reply, then station 7's")
        << word + word7 << x7 << QString::fromLatin1(word7) << 26 << 0;
    QTest::newRow("station 7's reply to a frame for station 1") << word7 << x << "" << 13 << 22;
}

void TestReply::scan() {
    QFETCH(QByteArray, received);
    QFETCH(Message, awaited);
    QFETCH(QString, taken);
    QFETCH(int, consumed);
    QFETCH(int, wanted);
    const protocol::ReplyScan scan = protocol::scanReply(received, awaited);
    QCOMPARE(scan.reply ? scan.reply->text : QString(), taken);
    QCOMPARE(scan.consumed, consumed);
    // With a reply found there is nothing more to wait for, so the 0 in those rows is a filler and
    // is not compared.
    if (!scan.reply) {
        QCOMPARE(scan.wanted, wanted);
    }
}

void TestReply::listedErrorCodes() {
    // The enum's numeric values must equal the codes on the wire, so a renumbered enumerator fails
    // here.
    for (int code : {40, 41, 42, 43, 50, 51, 52, 53, 60, 61, 62, 63, 65, 66, 67}) {
        const std::optional<protocol::PlcError> error = protocol::plcError(code);
        QVERIFY2(error && static_cast<int>(*error) == code, qPrintable(QString::number(code)));
    }
    // These lie just outside the listed groups, with 64 as the gap inside the last one, so a plain
    // range test in plcError would fail.
    for (int code : {0, 39, 44, 49, 54, 59, 64, 68, 99, -1}) {
        QVERIFY2(!protocol::plcError(code), qPrintable(QString::number(code)));
    }
}

void TestReply::replyStart_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("station");
    // The column is an int, so ReplyStart needs no meta-type declaration; the rows and the
    // comparison cast it.
    QTest::addColumn<int>("start"); // protocol::ReplyStart
    QTest::newRow("a whole reply")
        << QByteArray("%01$RC0F0067\r") << 1 << int(protocol::ReplyStart::Whole);
    // One complete reply is there, but the unfinished start after it decides, so the answer is
    // Cut.
    QTest::newRow("a copy, then the start of another")
        << QByteArray("%01$RC0F0067\r%01$RC") << 1 << int(protocol::ReplyStart::Cut);
    // Four characters are the least that count as a start: the $ or ! is what tells a reply from a
    // command. %01 alone, further down, gives None.
    QTest::newRow("its first four bytes")
        << QByteArray("%01$") << 1 << int(protocol::ReplyStart::Cut);
    // The XOR of %01!53 is 03, not 22, and Whole is still expected. replyStartIn does not ask for
    // a matching check code, unlike holdsWholeReply below.
    QTest::newRow("an error reply")
        << QByteArray("%01!5322\r") << 1 << int(protocol::ReplyStart::Whole);
    QTest::newRow("after noise") << QByteArray("\xff\x01%01$RC") << 1
                                 << int(protocol::ReplyStart::Cut);
    QTest::newRow("station 7") << QByteArray("%07$RC") << 7 << int(protocol::ReplyStart::Cut);
    QTest::newRow("another station's reply")
        << QByteArray("%02$RC0F0067\r") << 1 << int(protocol::ReplyStart::None);
    QTest::newRow("a command frame (an echo)")
        << QByteArray("%01#RCCX000000000C\r") << 1 << int(protocol::ReplyStart::None);
    QTest::newRow("the tail of a reply")
        << QByteArray("0F0067\r") << 1 << int(protocol::ReplyStart::None);
    QTest::newRow("a cut start") << QByteArray("%01") << 1 << int(protocol::ReplyStart::None);
    QTest::newRow("nothing") << QByteArray() << 1 << int(protocol::ReplyStart::None);
    // The first two percent signs lead nowhere and the third begins %01!, so the search has to try
    // again at the very next character after a false start.
    QTest::newRow("a percent in noise, then a start")
        << QByteArray("%%%01!") << 1 << int(protocol::ReplyStart::Cut);
}

void TestReply::replyStart() {
    QFETCH(QByteArray, bytes);
    QFETCH(int, station);
    QFETCH(int, start);
    QCOMPARE(int(protocol::replyStartIn(bytes, station)), start);
}

void TestReply::wholeReply_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("whole");
    QTest::newRow("a sound reply") << wire(QStringLiteral("%01$RC0F00")) << true;
    QTest::newRow("no check") << QByteArray("%01$RC0F00**\r") << true;
    QTest::newRow("after noise") << QByteArray("\x01\x02") + wire(QStringLiteral("%01!53")) << true;
    // Here the right check code would be 67, as in the whole reply of the table above, so the 00
    // makes the answer false although the carriage return is there.
    QTest::newRow("a wrong check code") << QByteArray("%01$RC0F0000\r") << false;
    QTest::newRow("no CR yet") << QByteArray("%01$RC0F0067") << false;
    QTest::newRow("another station") << wire(QStringLiteral("%02$RC0F00")) << false;
    // It has a start and a carriage return but no room between them for data and a check code, so
    // the length must be tested before those places are read.
    QTest::newRow("too short") << QByteArray("%01$\r") << false;
}

void TestReply::wholeReply() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, whole);
    QCOMPARE(protocol::holdsWholeReply(bytes, 1), whole);
}

QTEST_APPLESS_MAIN(TestReply)
#include "test_reply.moc"
