#include "exchange/scheduler.h"
#include "link/memorydevice.h"
#include "protocol/builders.h"
#include "protocol/frame.h"

#include <QTest>

using namespace exchange;
using exchange::RequestKind;

Q_DECLARE_METATYPE(exchange::Request)

namespace {

QString kindName(RequestKind kind) {
    switch (kind) {
    case RequestKind::ReadRegister:
        return QStringLiteral("read");
    case RequestKind::WriteRegister:
        return QStringLiteral("write");
    case RequestKind::QueryContact:
        return QStringLiteral("query");
    case RequestKind::SetContact:
        return QStringLiteral("set");
    case RequestKind::ResetContact:
        return QStringLiteral("reset");
    case RequestKind::Mode:
        return QStringLiteral("mode");
    case RequestKind::ReadStatus:
        return QStringLiteral("status");
    }
    return QStringLiteral("?");
}

struct FakeView : ExchangeView {
    std::optional<LinkStatus> linkStatus;
    std::optional<bool> activity;
    QList<protocol::PollDisplay> polls;
    QStringList replies; // "kind:reply" of every operator reply shown
    void setLinkStatus(LinkStatus status) override { linkStatus = status; }
    void setActivityLamp(bool on) override { activity = on; }
    void showPoll(const protocol::PollDisplay& display) override { polls.append(display); }
    void showReply(const exchange::Request& request, const QString& reply) override {
        replies << kindName(request.kind) + u':' + reply;
    }
    QList<std::pair<int, std::optional<QList<quint16>>>> watched; // (frame, words) shown
    QList<int> unanswered;                                        // rows ended without a show
    QList<std::pair<int, int>> watchedRefusals;                   // (frame, error code)
    void showWatched(int frame, const std::optional<QList<quint16>>& words) override {
        watched.append({frame, words});
    }
    void pollUnanswered(int step) override { unanswered.append(step); }
    void watchedRefused(int frame, int code) override { watchedRefusals.append({frame, code}); }
    QStringList failures; // "kind:failure:code" of every request reported as not confirmed
    void reportFailure(const exchange::Request& request, Failure failure, int code) override {
        failures << QStringLiteral("%1:%2:%3")
                        .arg(kindName(request.kind))
                        .arg(static_cast<int>(failure))
                        .arg(code);
    }
};

QByteArray wire(const QString& body) {
    return protocol::toWire(protocol::frame(body));
}

exchange::Request modeRequest(bool run) {
    return {RequestKind::Mode, protocol::setMode(run),
            run ? QStringLiteral("RUN") : QStringLiteral("PROG")};
}
exchange::Request readRequest(int address, bool sixteenBit) {
    return {RequestKind::ReadRegister,
            protocol::readRegisters(address, sixteenBit ? address : address + 1),
            QStringLiteral("DT%1").arg(address)};
}
exchange::Request writeRequest(int address, const QString& digits) {
    return {RequestKind::WriteRegister, protocol::writeRegisters(address, address, digits),
            QStringLiteral("DT%1").arg(address)};
}
exchange::Request queryRequest(const QString& contact) {
    return {RequestKind::QueryContact, protocol::readContacts({contact}), contact};
}
exchange::Request writeContactRequest(const QString& contact, bool on) {
    return {on ? RequestKind::SetContact : RequestKind::ResetContact,
            protocol::writeContact(contact, on), contact};
}

// A normal reply to each poll, all bits clear.
const QList<QByteArray>& pollReplies() {
    static const QList<QByteArray> replies = {
        wire(QStringLiteral("%01$RD00000000000000000000")), wire(QStringLiteral("%01$RC00000000")),
        wire(QStringLiteral("%01$RC0000")), wire(QStringLiteral("%01$RC0000")),
        wire(QStringLiteral("%01$RT0523058100000000"))};
    return replies;
}

struct Fixture {
    linklayer::MemoryDevice* device = new linklayer::MemoryDevice;
    linklayer::Line line{std::unique_ptr<linklayer::LineDevice>(device)};
    FakeView view;
    Scheduler scheduler{line, view};

    Fixture() {
        if (!line.open(QStringLiteral("/dev/fake"), {})) {
            qFatal("the memory device did not open: %s", qPrintable(line.errorText()));
        }
        scheduler.setPortOpen(true);
    }
    // One tick; returns the bytes it wrote.
    QByteArray tick() {
        device->written.clear();
        scheduler.onSendTick();
        return device->written;
    }
    void answer(const QByteArray& bytes) { device->feed(bytes); }
    void answerPoll() { answer(pollReplies()[scheduler.pollStep()]); }
};

} // namespace

class TestScheduler : public QObject {
    Q_OBJECT
private slots:
    void pollCycleInOrder();
    void silentPlc();
    void requestGoesAheadOfNextPoll();
    void requestReplyLengths_data();
    void requestReplyLengths();
    void commandsGoOutInTheOrderPlacedEachOnce();
    void commandBeyondTheQueueIsRefused();
    void eachWaitingCommandEndsInItsOwnReport();
    void timedOutRequestIsDropped();
    void commandBehindInFlightRequestIsNext();
    void replyDuringPendingRequestIsPollReply();
    void writeReplyLeavesDisplay();
    void errorReplyEndsNineCharacterExchange();
    void errorReplyToLongerWaitEndsItAtNine();
    void unconfirmedRequestsAreReported();
    void lateReplyAfterTimeoutIsDiscarded();
    void strayTextWhileWaitingKeepsWaiting();
    void lineShownToRepeat_data();
    void lineShownToRepeat();
    void copyGapThenValuesAgain();
    void copyWithItsReplyIsNoCycleLate();
    void copyOfAnotherCodeInPieces_data();
    void copyOfAnotherCodeInPieces();
    void lateCopyIsPassedOver_data();
    void lateCopyIsPassedOver();
    void passedOverReplyIsTakenWhenNoOtherComes();
    void portMissingSendsNothing();
    void portLostEndsWait();
    void replyTimeoutInSeconds();
    void watchedFramesFollowTheFixedPolls();
    void lateWatchedReplyIsNotShownAsDt0ToDt4();
    void watchedRefusalIsItsOwnOnlyWhenNothingIsUnanswered();
    void watchedReplyOfAReplacedListIsNotShown();
    void countsByHowExchangesEnded();
};

namespace {
// DT100..DT104 read as 1..5, least significant byte first.
QByteArray watchedReply() {
    return wire(QStringLiteral("%01$RD01000200030004000500"));
}
void answerFixedCycle(Fixture& f) {
    for (int i = 0; i < protocol::kFixedPolls; ++i) {
        f.tick();
        f.answerPoll();
    }
}
} // namespace

void TestScheduler::watchedFramesFollowTheFixedPolls() {
    Fixture f;
    f.scheduler.setWatchedFrames(
        {protocol::readRegisters(100, 104), protocol::readRegisters(200, 200)});
    QCOMPARE(f.scheduler.cycle().size(), std::size_t(7));
    answerFixedCycle(f);
    QCOMPARE(f.tick(), wire(protocol::readRegisters(100, 104).text));
    f.answer(watchedReply());
    QCOMPARE(f.tick(), wire(protocol::readRegisters(200, 200).text));
    f.answer(wire(QStringLiteral("%01$RDFFFF")));
    QCOMPARE(f.view.watched.size(), 2);
    QCOMPARE(f.view.watched[0].first, 0);
    QCOMPARE(f.view.watched[0].second, (QList<quint16>{1, 2, 3, 4, 5}));
    QCOMPARE(f.view.watched[1].first, 1);
    QCOMPARE(f.view.watched[1].second, (QList<quint16>{0xFFFF}));
    QCOMPARE(f.view.polls.size(), 5);
    // Round again to the fixed polls; without watched frames the cycle is the five alone.
    QCOMPARE(f.tick(), wire(protocol::polls()[0].text));
    f.answerPoll();
    f.scheduler.setWatchedFrames({});
    for (int i = 1; i < protocol::kFixedPolls; ++i) {
        f.tick();
        f.answerPoll();
    }
    QCOMPARE(f.tick(), wire(protocol::polls()[0].text));
}

// A watched frame of five words has the shape of the DT0-DT4 poll: its late reply must not be
// shown as DT0-DT4.
void TestScheduler::lateWatchedReplyIsNotShownAsDt0ToDt4() {
    Fixture f;
    f.scheduler.setWatchedFrames({protocol::readRegisters(100, 104)});
    answerFixedCycle(f);
    f.tick(); // the watched frame
    f.scheduler.onReplyTimeout();
    QCOMPARE(f.view.linkStatus, std::optional(LinkStatus::Failed));
    QCOMPARE(f.view.unanswered, QList<int>{5});
    QCOMPARE(f.tick(), wire(protocol::polls()[0].text));
    const qsizetype shown = f.view.polls.size();
    f.answer(watchedReply()); // the watched frame's, or DT0-DT4's: nothing tells
    QCOMPARE(f.view.polls.size(), shown);
    QCOMPARE(f.view.unanswered, (QList<int>{5, 0}));
    // A reply only the next poll can have sent shows the line in step again.
    f.tick();
    f.answerPoll();
    QCOMPARE(f.view.polls.size(), shown + 1);
}

void TestScheduler::watchedRefusalIsItsOwnOnlyWhenNothingIsUnanswered() {
    Fixture f;
    f.scheduler.setWatchedFrames(
        {protocol::readRegisters(100, 104), protocol::readRegisters(200, 200)});
    answerFixedCycle(f);
    f.tick();
    f.answer(wire(QStringLiteral("%01!61")));
    QCOMPARE(f.view.watchedRefusals, (QList<std::pair<int, int>>{{0, 61}}));
    QCOMPARE(f.view.linkStatus, std::optional(LinkStatus::Ok));
    // The cycle goes on with the next frame.
    QCOMPARE(f.tick(), wire(protocol::readRegisters(200, 200).text));
    f.scheduler.onReplyTimeout();
    // With a frame unanswered, an error reply is nobody's refusal.
    f.tick();
    f.answer(wire(QStringLiteral("%01!61")));
    QCOMPARE(f.view.watchedRefusals.size(), 1);
    QCOMPARE(f.view.linkStatus, std::optional(LinkStatus::Failed));
}

void TestScheduler::watchedReplyOfAReplacedListIsNotShown() {
    Fixture f;
    f.scheduler.setWatchedFrames({protocol::readRegisters(100, 104)});
    answerFixedCycle(f);
    f.tick();
    f.scheduler.setWatchedFrames({protocol::readRegisters(300, 301)});
    f.answer(watchedReply());
    QVERIFY(f.view.watched.isEmpty());
    QVERIFY(f.view.unanswered.isEmpty());
    // The new list's cycle starts with the fixed polls.
    QCOMPARE(f.tick(), wire(protocol::polls()[0].text));
}

void TestScheduler::countsByHowExchangesEnded() {
    Fixture f;
    f.tick();
    f.answerPoll();
    f.tick();
    f.scheduler.onReplyTimeout();
    f.tick();
    f.answer(wire(QStringLiteral("%01!53")));
    f.tick();
    // A reply with a broken check code, then the real one.
    QByteArray broken = pollReplies()[0];
    broken[broken.size() - 2] = broken[broken.size() - 2] == 'A' ? 'B' : 'A';
    f.answer(broken + pollReplies()[0]);
    const exchange::ExchangeCounts& c = f.scheduler.counts();
    QCOMPARE(c.answered, 2);
    QCOMPARE(c.timedOut, 1);
    QCOMPARE(c.refused, 1);
    QCOMPARE(c.rejected, 1);
    QVERIFY(!f.scheduler.cycleMedianMs()); // no whole cycle yet
    for (int i = 0; i < 2 * protocol::kFixedPolls; ++i) {
        f.tick();
        f.answerPoll();
    }
    QVERIFY(f.scheduler.cycleMedianMs().has_value());
}

void TestScheduler::pollCycleInOrder() {
    Fixture f;
    const QList<QPair<QByteArray, int>> expected = {
        {"%01#RDD000000000451\r", 29},
        {"%01#RCP8R0000R0001R0002R0003R0004R0005R0006R00077E\r", 17},
        {"%01#RCCX000000000D\r", 13},
        {"%01#RCCY000000000C\r", 13},
        {"%01#RT01\r", 25},
        {"%01#RDD000000000451\r", 29},
    };
    for (int i = 0; i < expected.size(); ++i) {
        QCOMPARE(f.tick(), expected[i].first);
        QCOMPARE(f.scheduler.outstanding().message.replyLength, expected[i].second);
        QVERIFY(!f.scheduler.ticking());
        QVERIFY(f.scheduler.awaitingReply());
        QCOMPARE(f.view.activity, std::optional<bool>(false));
        f.answerPoll();
        QCOMPARE(f.view.linkStatus, LinkStatus::Ok);
        QCOMPARE(f.view.activity, std::optional<bool>(true));
        QVERIFY(f.scheduler.ticking());
        QVERIFY(!f.scheduler.awaitingReply());
    }
    QCOMPARE(f.view.polls.size(), 6);
    QCOMPARE(f.view.polls[4].poll, protocol::FixedPoll::Status);
    QVERIFY(f.view.polls[4].run);
    QCOMPARE(f.scheduler.pollStep(), 1);
}

void TestScheduler::silentPlc() {
    Fixture f;
    QVERIFY(f.tick().startsWith("%01#RDD"));
    f.answerPoll();
    QVERIFY(f.tick().startsWith("%01#RCP8"));
    f.scheduler.onReplyTimeout();
    QCOMPARE(f.view.linkStatus, LinkStatus::Failed);
    QCOMPARE(f.scheduler.pollStep(), 0);
    QVERIFY(f.scheduler.ticking());
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(f.tick(), QByteArray("%01#RDD000000000451\r"));
        f.scheduler.onReplyTimeout();
    }
}

void TestScheduler::requestGoesAheadOfNextPoll() {
    Fixture f;
    f.tick();
    f.answerPoll(); // DT poll done, step 1 is next
    f.tick();       // R poll on the line
    f.scheduler.placeRequest(modeRequest(true));
    f.answerPoll();
    QCOMPARE(f.tick(), QByteArray("%01#RMR4A\r"));
    QCOMPARE(f.scheduler.outstanding().message.replyLength, 9);
    f.answer(wire(QStringLiteral("%01$RM")));
    QVERIFY(!f.scheduler.requestPending());
    QVERIFY(f.tick().startsWith("%01#RCCX")); // the cycle resumes at its step
}

// The length awaited is the one the request was built with, whatever the window shows by the
// time it goes out.
void TestScheduler::requestReplyLengths_data() {
    QTest::addColumn<exchange::Request>("request");
    QTest::addColumn<int>("length");
    QTest::newRow("read 16") << readRequest(100, true) << 13;
    QTest::newRow("read 32") << readRequest(100, false) << 17;
    QTest::newRow("query") << queryRequest(QStringLiteral("X0001")) << 10;
    QTest::newRow("write") << writeRequest(100, QStringLiteral("0001")) << 9;
    QTest::newRow("set") << writeContactRequest(QStringLiteral("R0005"), true) << 9;
    QTest::newRow("reset") << writeContactRequest(QStringLiteral("R0005"), false) << 9;
    QTest::newRow("mode") << modeRequest(true) << 9;
}

void TestScheduler::requestReplyLengths() {
    QFETCH(exchange::Request, request);
    QFETCH(int, length);
    Fixture f;
    f.scheduler.placeRequest(request);
    f.tick();
    QCOMPARE(f.scheduler.outstanding().message.replyLength, length);
}

void TestScheduler::commandsGoOutInTheOrderPlacedEachOnce() {
    Fixture f;
    f.tick(); // a poll is in flight
    f.scheduler.placeRequest(writeContactRequest(QStringLiteral("Y0009"), true));
    f.scheduler.placeRequest(writeContactRequest(QStringLiteral("Y0009"), false));
    f.scheduler.placeRequest(modeRequest(true));
    f.scheduler.placeRequest(modeRequest(false));
    QCOMPARE(f.scheduler.waitingRequests(), 4);
    f.answerPoll();
    QVERIFY(f.tick().startsWith("%01#WCSY00091"));
    // One clicked while the first is on the line and others wait goes out after them.
    f.scheduler.placeRequest(readRequest(5, true));
    f.answer(wire(QStringLiteral("%01$WC")));
    QVERIFY(f.tick().startsWith("%01#WCSY00090"));
    f.answer(wire(QStringLiteral("%01$WC")));
    QCOMPARE(f.tick(), QByteArray("%01#RMR4A\r"));
    f.answer(wire(QStringLiteral("%01$RM")));
    QCOMPARE(f.tick(), QByteArray("%01#RMP48\r"));
    f.answer(wire(QStringLiteral("%01$RM")));
    QVERIFY(f.tick().startsWith("%01#RDD0000500005"));
    f.answer(wire(QStringLiteral("%01$RD0000")));
    QVERIFY(!f.scheduler.requestPending());
    QVERIFY(f.tick().startsWith("%01#RCP8")); // the cycle goes on where it was
    QVERIFY(f.view.failures.isEmpty());
}

void TestScheduler::commandBeyondTheQueueIsRefused() {
    Fixture f;
    f.tick();
    for (int i = 0; i < kMaxWaitingRequests; ++i) {
        QVERIFY(f.scheduler.placeRequest(readRequest(i, true)));
    }
    QVERIFY(!f.scheduler.placeRequest(readRequest(99, true)));
    QCOMPARE(f.scheduler.waitingRequests(), kMaxWaitingRequests);
    // One goes out: there is room for one more, behind the others.
    f.answerPoll();
    QVERIFY(f.tick().startsWith("%01#RDD0000000000"));
    QVERIFY(f.scheduler.placeRequest(readRequest(99, true)));
}

void TestScheduler::eachWaitingCommandEndsInItsOwnReport() {
    // The link fails: the PLC answers nothing. Each command clicked ends in a report of its own,
    // in the order clicked, and none goes out once the line is not known to be in step.
    Fixture f;
    f.tick();
    f.scheduler.onReplyTimeout();
    f.scheduler.placeRequest(writeContactRequest(QStringLiteral("Y0009"), true));
    f.scheduler.placeRequest(writeContactRequest(QStringLiteral("Y000A"), true));
    for (int i = 0; i < 4 && f.scheduler.requestPending(); ++i) {
        QVERIFY(!f.tick().startsWith("%01#WCS"));
        f.scheduler.onReplyTimeout();
    }
    QCOMPARE(f.view.failures, (QStringList{QStringLiteral("set:%1:0").arg(int(Failure::NotSent)),
                                           QStringLiteral("set:%1:0").arg(int(Failure::NotSent))}));
    QVERIFY(!f.scheduler.requestPending());

    // A port lost drops all that wait, each said.
    f.scheduler.placeRequest(modeRequest(true));
    f.scheduler.placeRequest(modeRequest(false));
    f.view.failures.clear();
    f.scheduler.setPortOpen(false);
    f.tick();
    QCOMPARE(f.view.failures,
             (QStringList{QStringLiteral("mode:%1:0").arg(int(Failure::PortLostBeforeSend)),
                          QStringLiteral("mode:%1:0").arg(int(Failure::PortLostBeforeSend))}));
}

void TestScheduler::timedOutRequestIsDropped() {
    Fixture f;
    f.scheduler.placeRequest(writeContactRequest(QStringLiteral("R0005"), true));
    QVERIFY(f.tick().startsWith("%01#WCSR00051"));
    f.scheduler.onReplyTimeout();
    QVERIFY(!f.scheduler.requestPending());
    QCOMPARE(f.scheduler.outstanding().what, Scheduler::Outstanding::None);
    QCOMPARE(f.tick(), QByteArray("%01#RDD000000000451\r")); // never sent again
}

void TestScheduler::commandBehindInFlightRequestIsNext() {
    Fixture f;
    f.scheduler.placeRequest(readRequest(10, true));
    f.tick();
    f.scheduler.placeRequest(queryRequest(QStringLiteral("R0005")));
    f.answer(wire(QStringLiteral("%01$RDE803")));
    // The read's reply is shown as the read's, not as the query's.
    QCOMPARE(f.view.replies, QStringList{QStringLiteral("read:") + protocol::frame(u"%01$RDE803")});
    QVERIFY(f.scheduler.requestPending());
    QVERIFY(f.tick().startsWith("%01#RCP1R0005"));
    QCOMPARE(f.scheduler.outstanding().message.replyLength, 10);
    f.answer(wire(QStringLiteral("%01$RC1")));
    QCOMPARE(f.view.replies.size(), 2);
    QVERIFY(f.view.replies[1].startsWith(u"query:"));
    QVERIFY(!f.scheduler.requestPending());
    // A request queued behind a read that times out is still sent, once a poll's reply has shown
    // the line to be in step.
    f.tick();
    f.answerPoll();
    f.scheduler.placeRequest(readRequest(10, true));
    f.tick();
    f.scheduler.placeRequest(modeRequest(false));
    f.scheduler.onReplyTimeout();
    QVERIFY(f.tick().startsWith("%01#RDD0000000004"));
    QCOMPARE(f.scheduler.slotState(), exchange::SlotState::Held);
    f.answerPoll();
    QCOMPARE(f.tick(), QByteArray("%01#RMP48\r"));
}

void TestScheduler::replyDuringPendingRequestIsPollReply() {
    Fixture f;
    f.tick(); // DT poll
    f.scheduler.placeRequest(queryRequest(QStringLiteral("R0005")));
    f.answer(wire(QStringLiteral("%01$RD01000200030004000500")));
    QCOMPARE(f.view.polls.size(), 1);
    QCOMPARE(f.view.polls[0].dtValues.first(), QStringLiteral("1"));
    QVERIFY(f.view.replies.isEmpty());
    QVERIFY(f.scheduler.requestPending());
    QCOMPARE(f.scheduler.pendingRequest().kind, RequestKind::QueryContact);
    QCOMPARE(f.scheduler.pollStep(), 1);
}

void TestScheduler::writeReplyLeavesDisplay() {
    Fixture f;
    f.tick();
    f.answerPoll();
    f.scheduler.placeRequest(writeRequest(2, QStringLiteral("03E8")));
    QCOMPARE(f.tick(), wire(QStringLiteral("%01#WDD0000200002E803")));
    const auto pollsBefore = f.view.polls.size();
    f.answer(wire(QStringLiteral("%01$WD")));
    QCOMPARE(f.view.polls.size(), pollsBefore);
    QCOMPARE(f.scheduler.pollStep(), 1);
    QVERIFY(!f.scheduler.requestPending());
    QVERIFY(f.scheduler.ticking());
    // The write's reply goes to the window as the write's, and only once.
    QCOMPARE(f.view.replies, QStringList{QStringLiteral("write:") + protocol::frame(u"%01$WD")});
}

void TestScheduler::errorReplyEndsNineCharacterExchange() {
    Fixture f;
    f.scheduler.placeRequest(modeRequest(true));
    f.tick();
    f.answer(wire(QStringLiteral("%01!60")));
    QVERIFY(!f.scheduler.requestPending());
    QCOMPARE(f.view.linkStatus, LinkStatus::Ok);
    // Not shown as the mode's reply: reported as the PLC's refusal, with its code.
    QVERIFY(f.view.replies.isEmpty());
    QCOMPARE(f.view.failures, QStringList{QStringLiteral("mode:%1:60").arg(int(Failure::Refused))});
    QVERIFY(f.scheduler.ticking());
}

void TestScheduler::errorReplyToLongerWaitEndsItAtNine() {
    // An error reply is nine characters whatever the normal reply's length: the wait ends at
    // once. To a poll it is like a timeout, without a report.
    Fixture f;
    QVERIFY(f.tick().startsWith("%01#RDD"));
    f.answer(wire(QStringLiteral("%01!61")));
    QVERIFY(!f.scheduler.awaitingReply());
    QVERIFY(f.scheduler.ticking());
    QCOMPARE(f.view.linkStatus, LinkStatus::Failed);
    QCOMPARE(f.view.polls.size(), 0);
    QCOMPARE(f.scheduler.pollStep(), 0);
    QVERIFY(f.view.failures.isEmpty());
    // To a read, it is the PLC's refusal, and the slot is free.
    f.scheduler.placeRequest(readRequest(20000, true));
    QVERIFY(f.tick().startsWith("%01#RDD20000"));
    f.answer(wire(QStringLiteral("%01!41")));
    QVERIFY(!f.scheduler.awaitingReply());
    QVERIFY(!f.scheduler.requestPending());
    QCOMPARE(f.view.linkStatus, LinkStatus::Ok);
    QCOMPARE(f.view.failures, QStringList{QStringLiteral("read:%1:41").arg(int(Failure::Refused))});
    QVERIFY(f.view.replies.isEmpty());
}

void TestScheduler::unconfirmedRequestsAreReported() {
    // A request whose reply never comes.
    {
        Fixture f;
        f.scheduler.placeRequest(writeContactRequest(QStringLiteral("R0005"), true));
        f.tick();
        f.scheduler.onReplyTimeout();
        QCOMPARE(f.view.failures,
                 QStringList{QStringLiteral("set:%1:0").arg(int(Failure::NoReply))});
        QVERIFY(!f.scheduler.requestPending());
    }
    // One held behind an unanswered frame of its shape, whose poll then times out too: never
    // sent, and said.
    {
        Fixture f;
        f.scheduler.placeRequest(modeRequest(true));
        f.tick();
        f.scheduler.placeRequest(modeRequest(false));
        f.scheduler.onReplyTimeout();
        QVERIFY(f.tick().startsWith("%01#RDD")); // held
        f.scheduler.onReplyTimeout();
        QCOMPARE(f.view.failures,
                 (QStringList{QStringLiteral("mode:%1:0").arg(int(Failure::NoReply)),
                              QStringLiteral("mode:%1:0").arg(int(Failure::NotSent))}));
        QVERIFY(!f.scheduler.requestPending());
        QVERIFY(!f.tick().startsWith("%01#RM"));
    }
    // The port lost while one waits for its reply and another waits to be sent.
    {
        Fixture f;
        f.scheduler.placeRequest(writeContactRequest(QStringLiteral("R0005"), true));
        f.tick();
        f.scheduler.placeRequest(modeRequest(false));
        f.device->failWith(QStringLiteral("Input/output error"));
        QCOMPARE(f.view.failures,
                 (QStringList{QStringLiteral("set:%1:0").arg(int(Failure::PortLostAfterSend)),
                              QStringLiteral("mode:%1:0").arg(int(Failure::PortLostBeforeSend))}));
        QVERIFY(!f.scheduler.requestPending());
    }
}

void TestScheduler::lateReplyAfterTimeoutIsDiscarded() {
    Fixture f;
    f.tick();
    f.answerPoll();
    f.tick(); // R poll
    f.scheduler.onReplyTimeout();
    f.answer(wire(QStringLiteral("%01$RC11111111"))); // the R reply, too late
    QCOMPARE(f.view.polls.size(), 1);
    QCOMPARE(f.view.linkStatus, LinkStatus::Failed);
    QVERIFY(f.scheduler.ticking());
    // The next DT poll is not answered by a late R reply either.
    f.tick();
    f.answer(wire(QStringLiteral("%01$RC11111111")) + QByteArray(12, '0'));
    QCOMPARE(f.view.polls.size(), 1);
    QVERIFY(f.scheduler.awaitingReply());
}

void TestScheduler::lineShownToRepeat_data() {
    // What comes after the R poll's reply, in the same read, and whether it shows copies.
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<bool>("repeats");
    const QByteArray r = pollReplies()[1];
    QTest::newRow("a copy of the reply") << r << true;
    QTest::newRow("a copy of the DT reply") << pollReplies()[0] << true;
    QTest::newRow("a copy's first bytes") << r.first(6) << true;
    QTest::newRow("a copy of another station's reply")
        << wire(QStringLiteral("%02$RC00000000")) << false;
    QTest::newRow("noise") << QByteArray("\x00\xff") << false;
    QTest::newRow("nothing") << QByteArray() << false;
}

void TestScheduler::lineShownToRepeat() {
    QFETCH(QByteArray, after);
    QFETCH(bool, repeats);
    Fixture f;
    f.tick();
    f.answerPoll();
    f.tick();
    f.answer(pollReplies()[1] + after);
    QCOMPARE(f.scheduler.lineRepeats(), repeats);
    QCOMPARE(f.view.linkStatus, repeats ? LinkStatus::Repeating : LinkStatus::Ok);
    // The gap chosen stays the operator's; the one kept is long enough for the copies.
    QCOMPARE(f.scheduler.tickInterval(), 10);
    QCOMPARE(f.scheduler.repeatGapMs() > 0, repeats);
    // Two replies for one frame: either may be the copy, so neither is shown.
    QCOMPARE(f.view.polls.size(), repeats ? 1 : 2);
}

void TestScheduler::copyGapThenValuesAgain() {
    Fixture f;
    f.tick();
    f.answerPoll();
    f.tick();
    f.answer(pollReplies()[1] + pollReplies()[1]); // R, and its copy at once
    QVERIFY(f.scheduler.lineRepeats());
    // A frame sent sooner after the last reply than a copy may come: its reply may be a copy,
    // and is not shown; a read is not confirmed.
    f.scheduler.placeRequest(readRequest(10, true));
    QVERIFY(f.tick().startsWith("%01#RDD0001000010"));
    f.answer(wire(QStringLiteral("%01$RD0100")));
    QCOMPARE(f.view.replies, QStringList());
    QCOMPARE(f.view.failures,
             QStringList{QStringLiteral("read:%1:0").arg(int(Failure::Unconfirmed))});
    // Sent once the copies' gap is over, the next is shown. It says what the last reply said, so
    // it waits for its own copy, which this line sends.
    QTest::qWait(f.scheduler.repeatGapMs() + 5);
    f.scheduler.placeRequest(readRequest(10, true));
    QVERIFY(f.tick().startsWith("%01#RDD0001000010"));
    f.answer(wire(QStringLiteral("%01$RD0100")));
    QCOMPARE(f.view.replies.size(), 0);
    f.answer(wire(QStringLiteral("%01$RD0100")));
    QCOMPARE(f.view.replies.size(), 1);
    QCOMPARE(f.view.linkStatus, LinkStatus::Repeating);
    // Opened again, the line is a new one.
    f.scheduler.setPortOpen(false);
    f.scheduler.setPortOpen(true);
    QVERIFY(!f.scheduler.lineRepeats());
}

void TestScheduler::copyWithItsReplyIsNoCycleLate() {
    // A copy that comes with its reply, of a reply the same as one a cycle ago, is told by the
    // reply it came with: the gap it asks for is a few milliseconds, not a cycle.
    Fixture f;
    for (int i = 0; i < protocol::kFixedPolls; ++i) {
        f.tick();
        f.answerPoll();
    }
    QTest::qWait(200);
    f.tick();
    f.answer(pollReplies()[0] + pollReplies()[0]);
    QVERIFY(f.scheduler.lineRepeats());
    QVERIFY2(f.scheduler.repeatGapMs() < 50,
             qPrintable(QString::number(f.scheduler.repeatGapMs())));
}

void TestScheduler::copyOfAnotherCodeInPieces_data() {
    // What comes in the R poll's wait before its reply, in three reads: the DT poll's reply again
    // (told apart from R's at its code, long before it is whole), or the same damaged.
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("repeats");
    const QByteArray dt = pollReplies()[0];
    QTest::newRow("a copy of the DT reply") << dt << true;
    QByteArray damaged = dt;
    damaged[damaged.size() - 2] = damaged[damaged.size() - 2] == '0' ? '1' : '0';
    QTest::newRow("a damaged one") << damaged << false;
}

void TestScheduler::copyOfAnotherCodeInPieces() {
    QFETCH(QByteArray, before);
    QFETCH(bool, repeats);
    Fixture f;
    f.tick();
    f.answerPoll();
    f.tick();
    f.answer(before.first(12));
    f.answer(before.sliced(12, 8));
    f.answer(before.sliced(20));
    f.answer(pollReplies()[1]);
    QVERIFY(!f.scheduler.awaitingReply());
    QCOMPARE(f.scheduler.lineRepeats(), repeats);
    // A copy came after the frame: the reply after it may be one too, and is not shown.
    QCOMPARE(f.view.polls.size(), repeats ? 1 : 2);
}

namespace {
// The Y poll sent on a line known to repeat (R's copy came at once), X having answered "0F00"
// (X0-X3 on).
void sendYAfterXOnRepeatingLine(Fixture& f) {
    f.tick();
    f.answerPoll();
    f.tick();
    f.answer(pollReplies()[1] + pollReplies()[1]); // R, and its copy at once
    QVERIFY(f.scheduler.lineRepeats());
    QTest::qWait(f.scheduler.repeatGapMs() + 5);
    QVERIFY(f.tick().startsWith("%01#RCCX"));
    f.answer(wire(QStringLiteral("%01$RC0F00")));
    QTest::qWait(f.scheduler.repeatGapMs() + 5);
    QVERIFY(f.tick().startsWith("%01#RCCY"));
}
} // namespace

void TestScheduler::lateCopyIsPassedOver_data() {
    // What comes for the Y poll on a line known to repeat, after X's reply "0F00" (X0-X3 on).
    QTest::addColumn<QByteArray>("comes");
    QTest::addColumn<int>("yBits");
    const QByteArray x = wire(QStringLiteral("%01$RC0F00"));
    const QByteArray y = wire(QStringLiteral("%01$RCF000"));
    // A copy of X's reply that a loaded converter delayed past the gap, then Y's answer.
    QTest::newRow("a late copy, then the answer") << x + y << 0x00F0;
    QTest::newRow("a late copy, the answer in the next read") << x << 0x00F0;
    // Y says what X said: the answer is passed over, and its own copy taken.
    QTest::newRow("the same answer, then its copy") << x + x << 0x000F;
}

void TestScheduler::lateCopyIsPassedOver() {
    QFETCH(QByteArray, comes);
    QFETCH(int, yBits);
    Fixture f;
    sendYAfterXOnRepeatingLine(f);
    if (QTest::currentTestFailed()) {
        return;
    }
    f.answer(comes);
    if (QTest::currentDataTag() == QByteArrayLiteral("a late copy, the answer in the next read")) {
        QVERIFY(f.scheduler.awaitingReply());
        f.answer(wire(QStringLiteral("%01$RCF000")));
    }
    QVERIFY(!f.scheduler.awaitingReply());
    QCOMPARE(f.view.polls.last().poll, protocol::FixedPoll::Outputs);
    QCOMPARE(int(f.view.polls.last().bits), yBits);
}

void TestScheduler::passedOverReplyIsTakenWhenNoOtherComes() {
    // Y says what X said on a line that repeated once and then stopped (or was taken for one
    // that repeats): its answer is held a copy's window, then shown, never a timeout.
    Fixture f;
    sendYAfterXOnRepeatingLine(f);
    if (QTest::currentTestFailed()) {
        return;
    }
    const qsizetype shown = f.view.polls.size();
    f.answer(wire(QStringLiteral("%01$RC0F00")));
    QVERIFY(f.scheduler.awaitingReply());
    QCOMPARE(f.view.polls.size(), shown);
    QTRY_COMPARE_WITH_TIMEOUT(f.view.polls.size(), shown + 1, 500);
    QCOMPARE(f.scheduler.counts().timedOut, 0);
    QCOMPARE(f.view.polls.last().poll, protocol::FixedPoll::Outputs);
    QCOMPARE(int(f.view.polls.last().bits), 0x000F);
}

void TestScheduler::strayTextWhileWaitingKeepsWaiting() {
    Fixture f;
    f.tick();
    f.answer(QByteArray(40, '\x55'));
    QVERIFY(f.scheduler.awaitingReply());
    QVERIFY(!f.scheduler.ticking());
    QCOMPARE(f.line.bufferedCharacters(), 0);
    QCOMPARE(f.view.linkStatus, std::nullopt);
}

void TestScheduler::portMissingSendsNothing() {
    Fixture f;
    f.scheduler.setPortOpen(false);
    f.view.activity.reset();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(f.tick(), QByteArray());
    }
    QCOMPARE(f.view.linkStatus, LinkStatus::PortMissing);
    QCOMPARE(f.view.activity, std::nullopt);
    f.scheduler.setPortOpen(true);
    QVERIFY(f.tick().startsWith("%01#RDD"));
}

void TestScheduler::portLostEndsWait() {
    Fixture f;
    f.scheduler.placeRequest(writeContactRequest(QStringLiteral("R0005"), true));
    f.tick();
    f.device->failWith(QStringLiteral("Input/output error"));
    f.scheduler.setPortOpen(false); // as the port keeper does, the only one that says it
    QVERIFY(!f.scheduler.requestPending());
    QVERIFY(!f.scheduler.awaitingReply());
    // The tick rests until a port is open again, and then sends at once.
    QVERIFY(!f.scheduler.ticking());
    QCOMPARE(f.view.linkStatus, LinkStatus::PortMissing);
    QCOMPARE(f.tick(), QByteArray());
    QVERIFY(f.line.open(QStringLiteral("/dev/fake"), *linklayer::parseLineSettings(u"9600,o,8,1")));
    f.scheduler.setPortOpen(true);
    QVERIFY(f.scheduler.ticking());
    QVERIFY(f.tick().startsWith("%01#RDD"));
}

void TestScheduler::replyTimeoutInSeconds() {
    Fixture f;
    f.scheduler.setReplyTimeout(1);
    QCOMPARE(f.scheduler.replyTimeoutMs(), 1000);
    f.scheduler.setReplyTimeout(10);
    QCOMPARE(f.scheduler.replyTimeoutMs(), 10000);
    QVERIFY(!f.scheduler.awaitingReply());
}

QTEST_GUILESS_MAIN(TestScheduler)
#include "test_scheduler.moc"
