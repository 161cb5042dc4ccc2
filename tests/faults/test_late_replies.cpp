// A reply that comes after its wait timed out names no frame: only its command code and length
// tell it apart. The scheduler must not send a request whose reply it could pass for until a
// reply of another shape has shown the line to be in step again.
#include "exchange/kinds.h"
#include "exchange/scheduler.h"
#include "protocol/frame.h"
#include "link/memorydevice.h"

#include <QTest>

using namespace exchange;

namespace {

struct View : ExchangeView {
    QStringList statuses;
    bool sixteenBit = true;
    QList<PollDisplay> polls;
    void setLinkStatus(const QString& text) override { statuses << text; }
    void setActivityLamp(bool) override {}
    bool sixteenBitSelected() const override { return sixteenBit; }
    void showPoll(const PollDisplay& display) override { polls << display; }
};

QByteArray reply(const QString& body) {
    return protocol::toWire(protocol::frame(body));
}

const QString DtPoll = QStringLiteral("%01#RDD0000000004");
const QString ReadDt101 = QStringLiteral("%01#RDD0010100101");
const QString ReadDt102 = QStringLiteral("%01#RDD0010200102");

struct Line {
    serial::MemoryDevice* device = new serial::MemoryDevice;
    serial::SerialLine fp0{std::unique_ptr<serial::SerialDevice>(device),
                          [](int) { return QStringLiteral("/dev/fake"); }};
    View view;
    Scheduler scheduler{fp0, view};
    QStringList decoded;

    Line() {
        fp0.setPortOpen(true);
        for (const QString& kind : {kinds::Read, kinds::Query}) {
            scheduler.setDecoder(kind, [this](const QString& r) { decoded << r; });
        }
    }
    // The command text of the frame one tick sends.
    QString tick() {
        device->written.clear();
        scheduler.onSendTick();
        return QString::fromLatin1(device->written).chopped(3);
    }
    void answer(const QString& body) { device->feed(reply(body)); }
};

} // namespace

class TestLateReplies : public QObject {
    Q_OBJECT
private slots:
    void heldAfterTimeout_data();
    void heldAfterTimeout();
    void heldReadGoesOnceThePollIsAnswered();
    void heldReadDroppedWhenThePollTimesOut();
    void sameShapePollReplyProvesNothing();
};

void TestLateReplies::heldAfterTimeout_data() {
    QTest::addColumn<QString>("firstKind");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("nextKind");
    QTest::addColumn<QString>("next");
    QTest::addColumn<bool>("nextSixteenBit");
    QTest::addColumn<bool>("held");

    const QString write = QStringLiteral("%01#WDD00100001000100");
    const QString set = QStringLiteral("%01#WCSR00201");
    const QString query = QStringLiteral("%01#RCP1R0021");
    QTest::newRow("16-bit read, then a 16-bit read")
        << kinds::Read << ReadDt101 << kinds::Read << ReadDt102 << true << true;
    QTest::newRow("16-bit read, then a 32-bit read")
        << kinds::Read << ReadDt101 << kinds::Read << ReadDt102 << false << false;
    QTest::newRow("query, then a query")
        << kinds::Query << query << kinds::Query << query << true << true;
    QTest::newRow("write, then a write")
        << kinds::Write << write << kinds::Write << write << true << true;
    QTest::newRow("set, then a write")
        << kinds::Set << set << kinds::Write << write << true << false;
    QTest::newRow("read, then a query")
        << kinds::Read << ReadDt101 << kinds::Query << query << true << false;
}

void TestLateReplies::heldAfterTimeout() {
    QFETCH(QString, firstKind);
    QFETCH(QString, first);
    QFETCH(QString, nextKind);
    QFETCH(QString, next);
    QFETCH(bool, nextSixteenBit);
    QFETCH(bool, held);

    Line line;
    line.scheduler.placeRequest(firstKind, first);
    QCOMPARE(line.tick(), first);
    line.scheduler.placeRequest(nextKind, next); // waits behind it
    line.scheduler.onReplyTimeout();
    line.view.sixteenBit = nextSixteenBit;
    QCOMPARE(line.tick(), held ? DtPoll : next);
    QVERIFY(line.scheduler.state.requestPending);
}

void TestLateReplies::heldReadGoesOnceThePollIsAnswered() {
    Line line;
    line.scheduler.placeRequest(kinds::Read, ReadDt101);
    line.tick();
    line.scheduler.placeRequest(kinds::Read, ReadDt102);
    line.scheduler.onReplyTimeout();
    QCOMPARE(line.tick(), DtPoll); // the second read waits; its text stays in the slot
    QCOMPARE(line.scheduler.state.sendText, ReadDt102);
    // The PLC never answered the first read: the poll's reply comes, and shows the line in step.
    line.answer(QStringLiteral("%01$RD01000200030004000500"));
    QCOMPARE(line.view.polls.size(), 1);
    QCOMPARE(line.tick(), ReadDt102);
    line.answer(QStringLiteral("%01$RD7856"));
    QCOMPARE(line.decoded, QStringList{protocol::frame(u"%01$RD7856")});
    QVERIFY(!line.scheduler.state.requestPending);
    QCOMPARE(line.tick(), QStringLiteral("%01#RCP8R0000R0001R0002R0003R0004R0005R0006R0007"));
}

void TestLateReplies::heldReadDroppedWhenThePollTimesOut() {
    Line line;
    line.scheduler.placeRequest(kinds::Read, ReadDt101);
    line.tick();
    line.scheduler.placeRequest(kinds::Read, ReadDt102);
    line.scheduler.onReplyTimeout();
    QCOMPARE(line.tick(), DtPoll);
    // The first read's reply comes late, and the poll's reply runs into it.
    line.answer(QStringLiteral("%01$RD3412"));
    line.answer(QStringLiteral("%01$RD01000200030004000500"));
    QVERIFY(line.decoded.isEmpty());
    QVERIFY(line.view.polls.isEmpty());
    line.scheduler.onReplyTimeout();
    // Still not known to be in step: the read is dropped, as the second timeout shows, rather
    // than kept to go out whenever the line comes back.
    QVERIFY(!line.scheduler.state.requestPending);
    QCOMPARE(line.view.statuses.count(LinkFailed), 2);
    QCOMPARE(line.tick(), DtPoll);
    line.answer(QStringLiteral("%01$RD01000200030004000500"));
    QCOMPARE(line.tick(), QStringLiteral("%01#RCP8R0000R0001R0002R0003R0004R0005R0006R0007"));
    QVERIFY(line.decoded.isEmpty());
}

void TestLateReplies::sameShapePollReplyProvesNothing() {
    // A read and then a DT poll time out; a second read waits. The DT poll's reply may be the
    // late one of the poll before, so only the R poll's reply lets the read go.
    Line line;
    line.scheduler.placeRequest(kinds::Read, ReadDt101);
    line.tick();
    line.scheduler.onReplyTimeout();
    QCOMPARE(line.tick(), DtPoll);
    line.scheduler.onReplyTimeout();
    line.scheduler.placeRequest(kinds::Read, ReadDt102);
    QCOMPARE(line.tick(), DtPoll);
    line.answer(QStringLiteral("%01$RD01000200030004000500"));
    QCOMPARE(line.tick(), QStringLiteral("%01#RCP8R0000R0001R0002R0003R0004R0005R0006R0007"));
    line.answer(QStringLiteral("%01$RC00000000"));
    QCOMPARE(line.tick(), ReadDt102);
    line.answer(QStringLiteral("%01$RD7856"));
    QCOMPARE(line.decoded.size(), 1);
    QCOMPARE(line.view.polls.size(), 2);
}

QTEST_MAIN(TestLateReplies)
#include "test_late_replies.moc"
