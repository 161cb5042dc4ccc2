#include "exchange/kinds.h"
#include "exchange/scheduler.h"
#include "protocol/frame.h"
#include "link/memorydevice.h"

#include <QTest>

using namespace exchange;

namespace {

struct FakeView : ExchangeView {
    QString linkStatus;
    std::optional<bool> activity;
    bool sixteenBit = true;
    QList<PollDisplay> polls;
    void setLinkStatus(const QString& text) override { linkStatus = text; }
    void setActivityLamp(bool on) override { activity = on; }
    bool sixteenBitSelected() const override { return sixteenBit; }
    void showPoll(const PollDisplay& display) override { polls.append(display); }
};

QByteArray reply(const QString& body) {
    return protocol::toWire(protocol::frame(body));
}

// A normal reply to each poll, all bits clear.
const QList<QByteArray>& pollReplies() {
    static const QList<QByteArray> replies = {
        reply(QStringLiteral("%01$RD00000000000000000000")),
        reply(QStringLiteral("%01$RC00000000")), reply(QStringLiteral("%01$RC0000")),
        reply(QStringLiteral("%01$RC0000")), reply(QStringLiteral("%01$RT0523058100000000"))};
    return replies;
}

struct Fixture {
    serial::MemoryDevice* device = new serial::MemoryDevice;
    serial::SerialLine fp0{std::unique_ptr<serial::SerialDevice>(device),
                          [](int) { return QStringLiteral("/dev/fake"); }};
    FakeView view;
    Scheduler scheduler{fp0, view};
    QStringList decoded; // "kind:reply" of every operator reply handed to a decoder

    Fixture() {
        fp0.setPortOpen(true);
        for (const QString& kind : {kinds::Read, kinds::Query}) {
            scheduler.setDecoder(kind,
                                 [this, kind](const QString& r) { decoded << kind + u':' + r; });
        }
    }
    // One tick; returns the bytes it wrote.
    QByteArray tick() {
        device->written.clear();
        scheduler.onSendTick();
        return device->written;
    }
    void answer(const QByteArray& bytes) { device->feed(bytes); }
    void answerPoll() { answer(pollReplies()[scheduler.state.pollStep]); }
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
    void twoCommandsBeforeTickSendOnlySecond();
    void timedOutRequestIsDropped();
    void commandBehindInFlightRequestIsNext();
    void replyDuringPendingRequestIsPollReply();
    void writeReplyLeavesDisplay();
    void errorReplyEndsNineCharacterExchange();
    void lateReplyAfterTimeoutIsDiscarded();
    void strayTextWhileWaitingKeepsWaiting();
    void portMissingSendsNothing();
    void portLostEndsWait();
    void timeoutList();
};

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
        QCOMPARE(f.line.RThreshold(), expected[i].second);
        QVERIFY(!f.scheduler.ticking());
        QVERIFY(f.scheduler.awaitingReply());
        QCOMPARE(f.view.activity, std::optional<bool>(false));
        f.answerPoll();
        QCOMPARE(f.view.linkStatus, LinkOk);
        QCOMPARE(f.view.activity, std::optional<bool>(true));
        QVERIFY(f.scheduler.ticking());
        QVERIFY(!f.scheduler.awaitingReply());
    }
    QCOMPARE(f.view.polls.size(), 6);
    QCOMPARE(f.view.polls[4].step, 4);
    QVERIFY(f.view.polls[4].run);
    QCOMPARE(f.scheduler.state.pollStep, 1);
}

void TestScheduler::silentPlc() {
    Fixture f;
    QVERIFY(f.tick().startsWith("%01#RDD"));
    f.answerPoll();
    QVERIFY(f.tick().startsWith("%01#RCP8"));
    f.scheduler.onReplyTimeout();
    QCOMPARE(f.view.linkStatus, LinkFailed);
    QCOMPARE(f.scheduler.state.pollStep, 0);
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
    f.scheduler.placeRequest(kinds::Mode, QStringLiteral("%01#RMR"));
    f.answerPoll();
    QCOMPARE(f.tick(), QByteArray("%01#RMR4A\r"));
    QCOMPARE(f.line.RThreshold(), 9);
    f.answer(reply(QStringLiteral("%01$RM")));
    QVERIFY(!f.scheduler.state.requestPending);
    QVERIFY(f.tick().startsWith("%01#RCCX")); // the cycle resumes at its step
}

void TestScheduler::requestReplyLengths_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("sixteenBit");
    QTest::addColumn<int>("length");
    QTest::newRow("read 16") << kinds::Read << true << 13;
    QTest::newRow("read 32") << kinds::Read << false << 17;
    QTest::newRow("query") << kinds::Query << true << 10;
    QTest::newRow("write") << kinds::Write << true << 9;
    QTest::newRow("set") << kinds::Set << true << 9;
    QTest::newRow("reset") << kinds::Reset << true << 9;
    QTest::newRow("mode") << kinds::Mode << true << 9;
}

void TestScheduler::requestReplyLengths() {
    QFETCH(QString, kind);
    QFETCH(bool, sixteenBit);
    QFETCH(int, length);
    Fixture f;
    f.view.sixteenBit = sixteenBit;
    f.scheduler.placeRequest(kind, QStringLiteral("%01#RDD0010000100"));
    f.tick();
    QCOMPARE(f.line.RThreshold(), length);
}

void TestScheduler::twoCommandsBeforeTickSendOnlySecond() {
    Fixture f;
    f.tick(); // a poll is in flight
    f.scheduler.placeRequest(kinds::Mode, QStringLiteral("%01#RMR"));
    f.scheduler.placeRequest(kinds::Mode, QStringLiteral("%01#RMP"));
    f.answerPoll();
    QCOMPARE(f.tick(), QByteArray("%01#RMP48\r"));
    f.answer(reply(QStringLiteral("%01$RM")));
    QVERIFY(f.tick().startsWith("%01#RCP8"));
}

void TestScheduler::timedOutRequestIsDropped() {
    Fixture f;
    f.scheduler.placeRequest(kinds::Set, QStringLiteral("%01#WCSR00051"));
    QVERIFY(f.tick().startsWith("%01#WCSR00051"));
    f.scheduler.onReplyTimeout();
    QVERIFY(!f.scheduler.state.requestPending);
    QVERIFY(!f.scheduler.state.pollPending);
    QCOMPARE(f.tick(), QByteArray("%01#RDD000000000451\r")); // never sent again
}

void TestScheduler::commandBehindInFlightRequestIsNext() {
    Fixture f;
    f.scheduler.placeRequest(kinds::Read, QStringLiteral("%01#RDD0001000010"));
    f.tick();
    f.scheduler.placeRequest(kinds::Query, QStringLiteral("%01#RCP1R0005"));
    f.answer(reply(QStringLiteral("%01$RDE803")));
    // The read's reply went to the read's decoder, not to the query's.
    QCOMPARE(f.decoded, QStringList{kinds::Read + u':' + protocol::frame(u"%01$RDE803")});
    QVERIFY(f.scheduler.state.requestPending);
    QVERIFY(f.tick().startsWith("%01#RCP1R0005"));
    QCOMPARE(f.line.RThreshold(), 10);
    f.answer(reply(QStringLiteral("%01$RC1")));
    QCOMPARE(f.decoded.size(), 2);
    QVERIFY(f.decoded[1].startsWith(kinds::Query));
    QVERIFY(!f.scheduler.state.requestPending);
    // A request queued behind a read that times out is still sent.
    f.tick();
    f.answerPoll();
    f.scheduler.placeRequest(kinds::Read, QStringLiteral("%01#RDD0001000010"));
    f.tick();
    f.scheduler.placeRequest(kinds::Mode, QStringLiteral("%01#RMP"));
    f.scheduler.onReplyTimeout();
    QCOMPARE(f.tick(), QByteArray("%01#RMP48\r"));
}

void TestScheduler::replyDuringPendingRequestIsPollReply() {
    Fixture f;
    f.tick(); // DT poll
    f.scheduler.placeRequest(kinds::Query, QStringLiteral("%01#RCP1R0005"));
    f.answer(reply(QStringLiteral("%01$RD01000200030004000500")));
    QCOMPARE(f.view.polls.size(), 1);
    QCOMPARE(f.view.polls[0].dtValues.first(), QStringLiteral("1"));
    QVERIFY(f.decoded.isEmpty());
    QVERIFY(f.scheduler.state.requestPending);
    QCOMPARE(f.scheduler.state.requestKind, kinds::Query);
    QCOMPARE(f.scheduler.state.pollStep, 1);
}

void TestScheduler::writeReplyLeavesDisplay() {
    Fixture f;
    f.tick();
    f.answerPoll();
    f.scheduler.placeRequest(kinds::Write, QStringLiteral("%01#WDD0000200002E803"));
    f.tick();
    const auto pollsBefore = f.view.polls.size();
    f.answer(reply(QStringLiteral("%01$WD")));
    QCOMPARE(f.view.polls.size(), pollsBefore);
    QCOMPARE(f.scheduler.state.pollStep, 1);
    QVERIFY(!f.scheduler.state.requestPending);
    QVERIFY(f.scheduler.ticking());
    QVERIFY(f.decoded.isEmpty());
}

void TestScheduler::errorReplyEndsNineCharacterExchange() {
    Fixture f;
    f.scheduler.placeRequest(kinds::Mode, QStringLiteral("%01#RMR"));
    f.tick();
    f.answer(reply(QStringLiteral("%01!60")));
    QVERIFY(!f.scheduler.state.requestPending);
    QCOMPARE(f.view.linkStatus, LinkOk);
    // An error reply to a poll is too short to end its wait.
    f.tick();
    f.answer(reply(QStringLiteral("%01!61")));
    QVERIFY(f.scheduler.awaitingReply());
    QCOMPARE(f.view.polls.size(), 0);
}

void TestScheduler::lateReplyAfterTimeoutIsDiscarded() {
    Fixture f;
    f.tick();
    f.answerPoll();
    f.tick(); // R poll
    f.scheduler.onReplyTimeout();
    f.answer(reply(QStringLiteral("%01$RC11111111"))); // the R reply, too late
    QCOMPARE(f.view.polls.size(), 1);
    QCOMPARE(f.view.linkStatus, LinkFailed);
    QVERIFY(f.scheduler.ticking());
    // The next DT poll is not answered by a late R reply either.
    f.tick();
    f.answer(reply(QStringLiteral("%01$RC11111111")) + QByteArray(12, '0'));
    QCOMPARE(f.view.polls.size(), 1);
    QVERIFY(f.scheduler.awaitingReply());
}

void TestScheduler::strayTextWhileWaitingKeepsWaiting() {
    Fixture f;
    f.tick();
    f.answer(QByteArray(40, '\x55'));
    QVERIFY(f.scheduler.awaitingReply());
    QVERIFY(!f.scheduler.ticking());
    QCOMPARE(f.line.InBufferCount(), 0);
    QCOMPARE(f.view.linkStatus, QString());
}

void TestScheduler::portMissingSendsNothing() {
    Fixture f;
    f.scheduler.state.portMissing = true;
    f.view.activity.reset();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(f.tick(), QByteArray());
    }
    QCOMPARE(f.view.linkStatus, PortMissingText);
    QCOMPARE(f.view.activity, std::nullopt);
    f.scheduler.state.portMissing = false;
    QVERIFY(f.tick().startsWith("%01#RDD"));
}

void TestScheduler::portLostEndsWait() {
    Fixture f;
    f.scheduler.placeRequest(kinds::Set, QStringLiteral("%01#WCSR00051"));
    f.tick();
    f.device->failWith(QStringLiteral("Input/output error"));
    QVERIFY(f.scheduler.state.portMissing);
    QVERIFY(!f.scheduler.state.requestPending);
    QVERIFY(!f.scheduler.awaitingReply());
    QVERIFY(f.scheduler.ticking());
    QCOMPARE(f.view.linkStatus, PortMissingText);
    QCOMPARE(f.tick(), QByteArray());
}

void TestScheduler::timeoutList() {
    Fixture f;
    f.scheduler.Combo2Click(0);
    QCOMPARE(f.scheduler.replyTimeoutMs(), 1000);
    f.scheduler.Combo2Click(9);
    QCOMPARE(f.scheduler.replyTimeoutMs(), 10000);
    QVERIFY(!f.scheduler.awaitingReply());
}

QTEST_GUILESS_MAIN(TestScheduler)
#include "test_scheduler.moc"
