// A reply that comes after its wait timed out names no frame: only its command code and length
// tell it apart, and an error reply not even that. The scheduler must not send a request while
// any frame is unanswered, until a reply that only the frame on the line could have sent has
// shown the line to be in step again; and a reply that another frame could have sent is never
// shown as the answer to a different command.
#include "exchange/scheduler.h"
#include "link/memorydevice.h"
#include "protocol/builders.h"
#include "protocol/frame.h"

#include <QTest>

using namespace exchange;
using exchange::Request;
using exchange::RequestKind;

Q_DECLARE_METATYPE(exchange::Request)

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
    linklayer::MemoryDevice* device = new linklayer::MemoryDevice;
    linklayer::Line line{std::unique_ptr<linklayer::LineDevice>(device)};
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
    void lateErrorReplyIsNoRequestsRefusal();
    void heldRequestNotSentWhenNoReplyShowsTheLineInStep();
    void heldReadGoesOnceThePollIsAnswered();
    void heldReadDroppedWhenThePollTimesOut();
    void lateReplyRunningIntoThePollsIsSkipped();
    void sameShapePollReplyProvesNothing();
};

void TestLateReplies::heldAfterTimeout_data() {
    QTest::addColumn<Request>("first");
    QTest::addColumn<Request>("next");

    const Request write{RequestKind::WriteRegister,
                        protocol::writeRegisters(100, 100, QStringLiteral("0001")),
                        QStringLiteral("DT100")};
    const Request set{RequestKind::SetContact, protocol::writeContact(u"R0020", true),
                      QStringLiteral("R0020")};
    const Request query{RequestKind::QueryContact,
                        protocol::readContacts({QStringLiteral("R0021")}), QStringLiteral("R0021")};
    // Of the same shape, the late reply would pass for the next one's; of another, a late error
    // reply still would, since it names no command.
    QTest::newRow("16-bit read, then a 16-bit read") << readRequest(101) << readRequest(102);
    QTest::newRow("16-bit read, then a 32-bit read") << readRequest(101) << readRequest(102, false);
    QTest::newRow("query, then a query") << query << query;
    QTest::newRow("write, then a write") << write << write;
    QTest::newRow("set, then a write") << set << write;
    QTest::newRow("read, then a query") << readRequest(101) << query;
}

void TestLateReplies::heldAfterTimeout() {
    QFETCH(Request, first);
    QFETCH(Request, next);

    Fixture f;
    f.scheduler.placeRequest(first);
    QCOMPARE(f.tick(), first.message.text);
    f.scheduler.placeRequest(next); // waits behind it
    f.scheduler.onReplyTimeout();
    QCOMPARE(f.tick(), kDtPoll);
    QCOMPARE(f.scheduler.slotState(), SlotState::Held);
    f.answer(QStringLiteral("%01$RD01000200030004000500"));
    QCOMPARE(f.tick(), next.message.text);
}

void TestLateReplies::lateErrorReplyIsNoRequestsRefusal() {
    // The mode poll times out; the PLC's refusal of it comes while a command waits. It must not
    // be shown as the command's refusal: the command goes out only after a poll's own reply.
    Fixture f;
    for (int step = 0; step < 4; ++step) {
        f.tick();
        f.answer(QStringList{QStringLiteral("%01$RD01000200030004000500"),
                             QStringLiteral("%01$RC00000000"), QStringLiteral("%01$RC0000"),
                             QStringLiteral("%01$RC0000")}[step]);
    }
    QVERIFY(f.tick().startsWith(u"%01#RT"));
    f.scheduler.onReplyTimeout();
    const Request run{RequestKind::Mode, protocol::setMode(true), QStringLiteral("RUN")};
    f.scheduler.placeRequest(run);
    QCOMPARE(f.tick(), kDtPoll);
    f.answer(QStringLiteral("%01!53")); // the late refusal of RT, or the DT poll's own
    QVERIFY(f.view.failures.isEmpty());
    QCOMPARE(f.scheduler.slotState(), SlotState::Held);
    // Either way the DT poll may still be answered: the next poll's reply, of its own shape,
    // shows the line in step.
    QCOMPARE(f.tick(), kDtPoll);
    f.answer(QStringLiteral("%01$RD01000200030004000500"));
    QCOMPARE(f.tick(), kRPoll);
    f.answer(QStringLiteral("%01$RC00000000"));
    QCOMPARE(f.tick(), run.message.text);
    f.answer(QStringLiteral("%01$RM"));
    QVERIFY(f.view.failures.isEmpty());
    QVERIFY(!f.scheduler.requestPending());
}

void TestLateReplies::heldRequestNotSentWhenNoReplyShowsTheLineInStep() {
    // After a timeout the PLC answers every poll with a refusal: none shows the line in step. The
    // request is not held for ever, and the operator is told it was not sent.
    Fixture f;
    f.tick();
    f.scheduler.onReplyTimeout();
    f.scheduler.placeRequest(readRequest(101));
    for (int poll = 0; poll < protocol::kFixedPolls; ++poll) {
        QVERIFY(f.tick().startsWith(u"%01#R"));
        QVERIFY(f.view.failures.isEmpty());
        f.answer(QStringLiteral("%01!53"));
    }
    QCOMPARE(f.tick(), kDtPoll);
    QCOMPARE(f.view.failures, QList<exchange::Failure>{exchange::Failure::NotSent});
    QVERIFY(!f.scheduler.requestPending());
}

void TestLateReplies::heldReadGoesOnceThePollIsAnswered() {
    Fixture f;
    f.scheduler.placeRequest(readRequest(101));
    f.tick();
    f.scheduler.placeRequest(readRequest(102));
    f.scheduler.onReplyTimeout();
    QCOMPARE(f.tick(), kDtPoll); // the second read waits; its text stays in the slot
    QCOMPARE(f.scheduler.pendingRequest().message.text, kReadDt102);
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
