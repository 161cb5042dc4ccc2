#include "exchange/scheduler.h"

#include "link/endpoint.h"
#include "link/traffic.h"
#include "protocol/frame.h"
#include "protocol/reply.h"

#include <algorithm>
#include <utility>

namespace exchange {

namespace {
constexpr int kTickMs = 10;
constexpr int kDefaultTimeoutMs = 1000;
} // namespace

ExchangeView::~ExchangeView() = default;
void ExchangeView::showWatched(int, const std::optional<QList<quint16>>&) {}
void ExchangeView::pollUnanswered(int) {}
void ExchangeView::watchedRefused(int, int) {}

Scheduler::Scheduler(linklayer::Line& line, ExchangeView& view, QObject* parent)
    : QObject(parent), line_(line), view_(view) {
    // The tick paces every exchange, so its interval must hold; a coarse timer may fire late.
    sendTick_.setTimerType(Qt::PreciseTimer);
    sendTick_.setInterval(kTickMs);
    // A coarse timer may also fire early; the PLC must get the whole of the chosen timeout.
    replyTimer_.setTimerType(Qt::PreciseTimer);
    replyTimer_.setInterval(kDefaultTimeoutMs);
    connect(&sendTick_, &QTimer::timeout, this, &Scheduler::onSendTick);
    connect(&replyTimer_, &QTimer::timeout, this, &Scheduler::onReplyTimeout);
    heldTimer_.setSingleShot(true);
    heldTimer_.setTimerType(Qt::PreciseTimer);
    connect(&heldTimer_, &QTimer::timeout, this, &Scheduler::onHeldReplyDue);
    connect(&line_, &linklayer::Line::charactersArrived, this, &Scheduler::onCharactersArrived);
    connect(&line_, &linklayer::Line::lost, this, &Scheduler::onLineLost);
}

Scheduler::~Scheduler() = default;

void Scheduler::start() {
    slot_ = SlotState::Empty;
    sendTick_.start();
    replyTimer_.stop();
}

void Scheduler::setPortOpen(bool open) {
    if (open != portOpen_) {
        forgetRepeats(); // another open may be another line
    }
    portOpen_ = open;
    if (open) {
        lostSinceOpen_ = false;
    }
    // The tick rests while no port is open; with a port again, the next one sends.
    if (open && outstanding_.what == Outstanding::None && !sendTick_.isActive()) {
        enableSendTick();
    }
}

void Scheduler::setReplyTimeout(int seconds) {
    replyTimer_.setInterval(seconds * 1000);
}

void Scheduler::setStation(int station) {
    station_ = station;
    table_ = cycleTable(station_, watched_);
}

void Scheduler::setWatchedFrames(const std::vector<protocol::Message>& frames) {
    if (frames == watched_) {
        return;
    }
    watched_ = frames;
    table_ = cycleTable(station_, watched_);
    ++generation_;
    // The fixed polls go on where they are; a cycle among the watched rows starts over.
    if (pollStep_ >= protocol::kFixedPolls) {
        pollStep_ = 0;
        cycleTimes_.cycleBroken();
    }
}

LinkStatus Scheduler::closedStatus() const {
    // A network port that is not open is no port missing from the computer.
    if (!linklayer::isTcpTarget(line_.path())) {
        return LinkStatus::PortMissing;
    }
    return lostSinceOpen_ ? LinkStatus::ConnectionClosed : LinkStatus::NotConnected;
}

void Scheduler::restartCycle() {
    pollStep_ = 0;
    cycleTimes_.cycleBroken();
}

void Scheduler::advancePoll(const Outstanding& answered) {
    if (answered.generation != generation_ && answered.step >= protocol::kFixedPolls) {
        return; // setWatchedFrames has put the step where the new table goes on
    }
    pollStep_ = answered.step + 1 >= static_cast<int>(table_.size()) ? 0 : answered.step + 1;
}

void Scheduler::setTickInterval(int ms) {
    chosenGapMs_ = std::max(ms, 0);
    sendTick_.setInterval(gapMs());
}

int Scheduler::gapMs() const {
    return std::max(chosenGapMs_, repeats_.gapMs());
}

void Scheduler::forgetRepeats() {
    repeats_.forget();
    sendTick_.setInterval(gapMs());
}

void Scheduler::noteCopy(qint64 delayNs) {
    // A reply that a frame gone unanswered awaits may come late: that is no copy. Before any
    // reply was handled there is nothing to copy.
    if (!unanswered_.isEmpty() || !repeats_.anyReply()) {
        return;
    }
    if (repeats_.noteCopy(delayNs)) {
        line_.setRepeating();
        qCInfo(linklayer::trafficLog,
               "ev %s the line repeats replies: a copy %lld us after its reply",
               qUtf8Printable(line_.path()),
               static_cast<long long>(std::max<qint64>(0, delayNs) / 1000));
    }
    sendTick_.setInterval(gapMs());
}

void Scheduler::enableSendTick() {
    sendTick_.start();
    if (sendTick_.interval() > 0) { // a zero interval is due at the loop's next pass anyway
        waker_.start(qint64{sendTick_.interval()} * 1000);
    }
}

bool Scheduler::placeRequest(const exchange::Request& request) {
    // The slot takes it when no other waits: one on the line is outside it, in `outstanding_`.
    if (slot_ == SlotState::Empty || (slot_ == SlotState::OnLine && waiting_.empty())) {
        request_ = request;
        slot_ = SlotState::Waiting;
        heldPolls_ = 0;
        return true;
    }
    if (waitingRequests() >= kMaxWaitingRequests) {
        return false;
    }
    waiting_.push_back(request);
    return true;
}

int Scheduler::waitingRequests() const {
    const bool inSlot = slot_ == SlotState::Waiting || slot_ == SlotState::Held;
    return static_cast<int>(waiting_.size()) + (inSlot ? 1 : 0);
}

void Scheduler::takeNextWaiting() {
    if (slot_ != SlotState::Empty || waiting_.empty()) {
        return;
    }
    request_ = waiting_.front();
    waiting_.pop_front();
    slot_ = SlotState::Waiting;
    heldPolls_ = 0;
}

void Scheduler::onSendTick() {
    emit tickFired();
    if (!portOpen_) {
        view_.setLinkStatus(closedStatus());
        // Nothing to do every 10 ms until a port opens (setPortOpen wakes the tick again); a
        // request that would otherwise go out whenever that is, long after the click, goes now.
        sendTick_.stop();
        QList<Report> reports;
        dropUnsent(Failure::PortLostBeforeSend, reports);
        emit ticked();
        report(reports);
        return;
    }
    view_.setActivityLamp(false);

    QList<Report> reports;
    const bool placed = slot_ == SlotState::Waiting || slot_ == SlotState::Held;
    if (placed && unanswered_.isEmpty()) {
        outstanding_ = {Outstanding::Request, request_, request_.message, {}};
        slot_ = SlotState::OnLine;
    } else {
        // While a frame is unanswered its reply may still come, and an error reply names no
        // message: taken for the request's, it could report a command the PLC carried out as
        // refused. Polls go first until one is answered in a way only it could be.
        // A request held behind polls is dropped once a cycle of them went out without one
        // showing the line to be in step: a PLC that answers nothing but refusals must not keep
        // it waiting.
        if (placed && heldPolls_ >= static_cast<int>(table_.size())) {
            reports.append({request_, Failure::NotSent, 0});
            slot_ = SlotState::Empty;
            takeNextWaiting(); // it waits behind this poll in its turn
            if (slot_ == SlotState::Waiting) {
                slot_ = SlotState::Held;
                ++heldPolls_;
            }
        } else if (placed) {
            slot_ = SlotState::Held;
            ++heldPolls_;
        }
        if (pollStep_ >= static_cast<int>(table_.size())) {
            restartCycle();
        }
        if (pollStep_ == 0) {
            cycleTimes_.cycleStarts();
        }
        const PollRow& row = table_[static_cast<std::size_t>(pollStep_)];
        outstanding_ = {Outstanding::Poll, {}, row.message, row.frame, pollStep_, generation_};
    }
    if (outstanding_.what == Outstanding::Request) {
        outstanding_.frame = protocol::frame(outstanding_.message.text);
    }

    // An error reply is complete at nine characters, whatever the normal reply's length: the
    // line hands up the first nine, and the reply scan says how many more a normal reply needs.
    // The normal reply's length lets a real line sleep until it could be there, so that it is
    // taken in one go: an error reply is then seen that many character times late, at most 23 ms.
    line_.awaitCharacters(std::min(protocol::kBareReplyLength, outstanding_.message.replyLength),
                          outstanding_.message.replyLength);
    line_.discardBuffers();
    // What came since the last reply belongs to no frame; a reply's start there shows copies. One
    // whole by now came within the gap; one cut short needs a longer gap than this.
    switch (protocol::replyStartIn(line_.discarded(), station_)) {
    case protocol::ReplyStart::None:
        break;
    case protocol::ReplyStart::Whole:
        noteCopy(0); // when it came is not known, only that the gap was long enough for it
        break;
    case protocol::ReplyStart::Cut:
        noteCopy(repeats_.sinceReplyNs());
        break;
    }
    repeats_.frameSent();
    otherReplyInWait_ = false;
    passedOverCopy_ = false;
    heldReply_.clear();
    heldTimer_.stop();
    otherCodeBytes_.clear();
    line_.send(outstanding_.what == Outstanding::Poll
                   ? table_[static_cast<std::size_t>(outstanding_.step)].wire
                   : protocol::toWire(outstanding_.frame));

    sendTick_.stop();
    replyTimer_.start(); // each wait gets the whole interval
    emit ticked();
    report(reports);
}

void Scheduler::endWaitWithoutReply(Failure failure, QList<Report>& reports) {
    // A request that got no answer is dropped, never sent again later: by then the operator may
    // no longer want it. One placed behind it during the wait is still to be sent.
    if (outstanding_.what == Outstanding::Request) {
        reports.append({outstanding_.request, failure, 0});
        if (slot_ == SlotState::OnLine) {
            slot_ = SlotState::Empty;
            takeNextWaiting();
        }
    }
    // One held behind this frame is dropped too, and said so: the line is still not known to be
    // in step, and holding it on could send it long after the operator asked.
    if (slot_ == SlotState::Held) {
        reports.append(
            {request_, failure == Failure::NoReply ? Failure::NotSent : Failure::PortLostBeforeSend,
             0});
        slot_ = SlotState::Empty;
        takeNextWaiting(); // its own turn comes: held behind polls, it may still go out
    }
    if (outstanding_.what != Outstanding::None) {
        noteUnanswered(outstanding_.message);
    }
    outstanding_ = {};
}

void Scheduler::dropUnsent(Failure failure, QList<Report>& reports) {
    if (slot_ == SlotState::Waiting || slot_ == SlotState::Held) {
        reports.append({request_, failure, 0});
        slot_ = SlotState::Empty;
    }
    for (const exchange::Request& request : waiting_) {
        reports.append({request, failure, 0});
    }
    waiting_.clear();
}

void Scheduler::report(const QList<Report>& reports) {
    // Last, once the exchange is in order again: the window may open a box, under which the
    // event loop, and so the exchange, goes on.
    for (const Report& r : reports) {
        view_.reportFailure(r.request, r.failure, r.errorCode);
    }
}

void Scheduler::onHeldReplyDue() {
    // No other reply came: the one passed over was the answer, on a line whose copies stopped or
    // a line taken for a repeating one.
    if (heldReply_.isEmpty() || outstanding_.what == Outstanding::None) {
        return;
    }
    line_.putBack(std::exchange(heldReply_, {}));
    onCharactersArrived();
}

void Scheduler::onReplyTimeout() {
    if (!heldReply_.isEmpty()) {
        onHeldReplyDue(); // never a timeout where a reply is held
        return;
    }
    replyTimer_.stop(); // one timeout a wait, also when no tick restarts it (no port open)
    qCInfo(linklayer::trafficLog, "ev %s reply timeout: %s", qUtf8Printable(line_.sentOn()),
           linklayer::escapeTraffic(protocol::toWire(outstanding_.frame)).constData());
    view_.setLinkStatus(LinkStatus::Failed);
    ++counts_.timedOut;
    const Outstanding missed = outstanding_;
    QList<Report> reports;
    endWaitWithoutReply(Failure::NoReply, reports);
    restartCycle();
    if (missed.what == Outstanding::Poll &&
        (missed.generation == generation_ || missed.step < protocol::kFixedPolls)) {
        view_.pollUnanswered(missed.step);
    }
    enableSendTick();
    report(reports);
}

void Scheduler::onLineLost() {
    QList<Report> reports;
    if (outstanding_.what != Outstanding::None) {
        endWaitWithoutReply(Failure::PortLostAfterSend, reports);
        restartCycle();
    }
    dropUnsent(Failure::PortLostBeforeSend, reports);
    replyTimer_.stop();
    sendTick_.stop(); // until a port opens again
    forgetRepeats();
    lostSinceOpen_ = true;
    view_.setLinkStatus(closedStatus());
    report(reports);
}

} // namespace exchange
