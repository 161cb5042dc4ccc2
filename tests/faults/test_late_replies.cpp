// A reply that comes after its wait timed out names no frame: only its command code and length
// tell it apart. The scheduler must not send a request whose reply it could pass for until a
// reply of another shape has shown the line to be in step again.
#include "exchange/scheduler.h"
#include "link/memorydevice.h"
#include "protocol/commands.h"
#include "protocol/frame.h"

#include <QTest>

using namespace exchange;
using protocol::Request;
using protocol::RequestKind;

Q_DECLARE_METATYPE(protocol::Request)

namespace {

struct View : ExchangeView {
    QList<LinkStatus> statuses;
    QList<protocol::PollDisplay> polls;
    QStringList replies; // every operator reply shown
    void setLinkStatus(LinkStatus status) override { statuses << status; }
    void setActivityLamp(bool) override {}
    void showPoll(const protocol::PollDisplay& display) override { polls << display; }
    void showReply(const Request&, const QString& reply) override { replies << reply; }
    QList<exchange::Failure> failures; // every request reported as not confirmed
    void reportFailure(const Request&, exchange::Failure failure, int) override {
        failures << failure;
    }
};

QByteArray reply(const QString& body) {
    return protocol::toWire(protocol::frame(body));
}

const QString kDtPoll = QStringLiteral("%01#RDD0000000004");
const QString kReadDt101 = QStringLiteral("%01#RDD0010100101");
const QString kReadDt102 = QStringLiteral("%01#RDD0010200102");
const QString kRPoll = QStringLiteral("%01#RCP8R0000R0001R0002R0003R0004R0005R0006R0007");

Request readRequest(int address, bool sixteenBit = true) {
    return {RequestKind::ReadRegister,
            protocol::readRegisters(address, sixteenBit ? address : address + 1),
            QStringLiteral("DT%1").arg(address)};
}

struct Fixture {
    serial::MemoryDevice* device = new serial::MemoryDevice;
    serial::SerialLine line{std::unique_ptr<serial::SerialDevice>(device)};
    View view;
    Scheduler scheduler{line, view};

    Fixture() {
        if (!line.open(QStringLiteral("/dev/fake"), {})) {
            qFatal("the memory device did not open: %s", qPrintable(line.errorText()));
        }
        scheduler.setPortOpen(true);
    }
    // The command text of the frame one tick sends.
    QString tick() {
        device->written.clear();
        scheduler.onSendTick();
        return QString::fromLatin1(device->written).chopped(3);
    }
    void answer(const QString& body) { device->feed(reply(body)); }
    // A read of DT101 goes out and times out; a read of DT102, placed during its wait, awaits a
    // reply of the same shape, so the DT poll goes first.
    bool secondReadHeldBehindFirst() {
        scheduler.placeRequest(readRequest(101));
        if (tick() != kReadDt101) {
            return false;
        }
        scheduler.placeRequest(readRequest(102));
        scheduler.onReplyTimeout();
        return tick() == kDtPoll && scheduler.requestPending();
    }
};

} // namespace

class TestLateReplies : public QObject {
    Q_OBJECT
private slots:
    void heldAfterTimeout_data();
    void heldAfterTimeout();
    void heldReadGoesOnceThePollIsAnswered();
    void heldReadDroppedWhenThePollTimesOut();
    void lateReplyRunningIntoThePollsIsSkipped();
    void sameShapePollReplyProvesNothing();
};

void TestLateReplies::heldAfterTimeout_data() {
    QTest::addColumn<Request>("first");
    QTest::addColumn<Request>("next");
    QTest::addColumn<bool>("held");

    const Request write{RequestKind::WriteRegister,
                        protocol::writeRegisters(100, 100, QStringLiteral("0001")),
                        QStringLiteral("DT100")};
    const Request set{RequestKind::SetContact, protocol::writeContact(u"R0020", true),
                      QStringLiteral("R0020")};
    const Request query{RequestKind::QueryContact,
                        protocol::readContacts({QStringLiteral("R0021")}), QStringLiteral("R0021")};
    QTest::newRow("16-bit read, then a 16-bit read")
        << readRequest(101) << readRequest(102) << true;
    QTest::newRow("16-bit read, then a 32-bit read")
        << readRequest(101) << readRequest(102, false) << false;
    QTest::newRow("query, then a query") << query << query << true;
    QTest::newRow("write, then a write") << write << write << true;
    QTest::newRow("set, then a write") << set << write << false;
    QTest::newRow("read, then a query") << readRequest(101) << query << false;
}

void TestLateReplies::heldAfterTimeout() {
    QFETCH(Request, first);
    QFETCH(Request, next);
    QFETCH(bool, held);

    Fixture f;
    f.scheduler.placeRequest(first);
    QCOMPARE(f.tick(), first.command.text);
    f.scheduler.placeRequest(next); // waits behind it
    f.scheduler.onReplyTimeout();
    QCOMPARE(f.tick(), held ? kDtPoll : next.command.text);
    QVERIFY(f.scheduler.requestPending());
}

void TestLateReplies::heldReadGoesOnceThePollIsAnswered() {
    Fixture f;
    f.scheduler.placeRequest(readRequest(101));
    f.tick();
    f.scheduler.placeRequest(readRequest(102));
    f.scheduler.onReplyTimeout();
    QCOMPARE(f.tick(), kDtPoll); // the second read waits; its text stays in the slot
    QCOMPARE(f.scheduler.pendingRequest().command.text, kReadDt102);
    // The PLC never answered the first read: the poll's reply comes, and shows the line in step.
    f.answer(QStringLiteral("%01$RD01000200030004000500"));
    QCOMPARE(f.view.polls.size(), 1);
    QCOMPARE(f.tick(), kReadDt102);
    f.answer(QStringLiteral("%01$RD7856"));
    QCOMPARE(f.view.replies, QStringList{protocol::frame(u"%01$RD7856")});
    QVERIFY(!f.scheduler.requestPending());
    QCOMPARE(f.tick(), kRPoll);
}

void TestLateReplies::heldReadDroppedWhenThePollTimesOut() {
    Fixture f;
    QVERIFY(f.secondReadHeldBehindFirst());
    f.scheduler.onReplyTimeout();
    // Still not known to be in step: the read is dropped, as the second timeout shows, rather
    // than kept to go out whenever the line comes back; and the window is told.
    QVERIFY(!f.scheduler.requestPending());
    QCOMPARE(f.view.statuses.count(LinkStatus::Failed), 2);
    QCOMPARE(f.view.failures,
             (QList<exchange::Failure>{exchange::Failure::NoReply, exchange::Failure::NotSent}));
    QCOMPARE(f.tick(), kDtPoll);
    f.answer(QStringLiteral("%01$RD01000200030004000500"));
    QCOMPARE(f.tick(), kRPoll);
    QVERIFY(f.view.replies.isEmpty());
}

void TestLateReplies::lateReplyRunningIntoThePollsIsSkipped() {
    Fixture f;
    QVERIFY(f.secondReadHeldBehindFirst());
    // The first read's reply comes late, and the poll's reply runs into it: the late one is
    // passed over, the poll's is taken, and it shows the line in step.
    f.answer(QStringLiteral("%01$RD3412"));
    f.answer(QStringLiteral("%01$RD01000200030004000500"));
    QVERIFY(f.view.replies.isEmpty());
    QCOMPARE(f.view.polls.size(), 1);
    QCOMPARE(f.view.polls[0].dtValues[0], QStringLiteral("1"));
    QCOMPARE(f.tick(), kReadDt102);
}

void TestLateReplies::sameShapePollReplyProvesNothing() {
    // A read and then a DT poll time out; a second read waits. The DT poll's reply may be the
    // late one of the poll before, so only the R poll's reply lets the read go.
    Fixture f;
    f.scheduler.placeRequest(readRequest(101));
    QCOMPARE(f.tick(), kReadDt101);
    f.scheduler.onReplyTimeout();
    QCOMPARE(f.tick(), kDtPoll);
    f.scheduler.onReplyTimeout();
    f.scheduler.placeRequest(readRequest(102));
    QCOMPARE(f.tick(), kDtPoll);
    f.answer(QStringLiteral("%01$RD01000200030004000500"));
    QCOMPARE(f.tick(), kRPoll);
    f.answer(QStringLiteral("%01$RC00000000"));
    QCOMPARE(f.tick(), kReadDt102);
    f.answer(QStringLiteral("%01$RD7856"));
    QCOMPARE(f.view.replies.size(), 1);
    QCOMPARE(f.view.polls.size(), 2);
}

QTEST_MAIN(TestLateReplies)
#include "test_late_replies.moc"
