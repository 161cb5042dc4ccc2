#include "exchange/scheduler.h"

#include "exchange/polls.h"
#include "exchange/replycheck.h"
#include "link/frame.h"

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>
#endif

#include <algorithm>

namespace exchange {

ExchangeView::~ExchangeView() = default;

Scheduler::Scheduler(comm::CommControl& fp0, ExchangeView& view, QObject* parent)
    : QObject(parent), fp0_(fp0), view_(view) {
    // The tick paces every exchange, so its interval must hold; a coarse timer may fire late.
    Timer1.setTimerType(Qt::PreciseTimer);
    Timer1.setInterval(10);
    // A coarse timer may also fire early; the PLC must get the whole of the chosen timeout.
    Timer2.setTimerType(Qt::PreciseTimer);
    Timer2.setInterval(1000);
    connect(&Timer1, &QTimer::timeout, this, &Scheduler::Timer1Tick);
    connect(&Timer2, &QTimer::timeout, this, &Scheduler::Timer2Timeout);
    connect(&fp0_, &comm::CommControl::OnComm, this, &Scheduler::OnComm);
    connect(&fp0_, &comm::CommControl::portLost, this, &Scheduler::portLost);
#ifdef Q_OS_LINUX
    wakeFd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
    if (wakeFd_ >= 0) {
        waker_ = std::make_unique<QSocketNotifier>(wakeFd_, QSocketNotifier::Read);
        connect(waker_.get(), &QSocketNotifier::activated, this, &Scheduler::onWake);
    }
#endif
}

Scheduler::~Scheduler() {
    waker_.reset();
#ifdef Q_OS_LINUX
    if (wakeFd_ >= 0) {
        ::close(wakeFd_);
    }
#endif
}

void Scheduler::enableTimer1() {
    Timer1.start();
#ifdef Q_OS_LINUX
    if (wakeFd_ >= 0) {
        const int ms = Timer1.interval();
        itimerspec at{};
        at.it_value.tv_sec = ms / 1000;
        at.it_value.tv_nsec = static_cast<long>(ms % 1000) * 1'000'000L;
        timerfd_settime(wakeFd_, 0, &at, nullptr);
    }
#endif
}

void Scheduler::onWake() {
#ifdef Q_OS_LINUX
    quint64 expirations = 0;
    [[maybe_unused]] const auto n = ::read(wakeFd_, &expirations, sizeof expirations);
#endif
    // Nothing more: Timer1 is due now and fires in this same pass of the event loop.
}

void Scheduler::setDecoder(const QString& kind, ReplyDecoder decoder) {
    decoders_.insert(kind, std::move(decoder));
}

void Scheduler::placeRequest(const QString& kind, const QString& commandText) {
    state.sendText = commandText;
    state.requestKind = kind;
    state.requestPending = true;
    slotSent_ = false;
    held_ = false;
}

void Scheduler::Timer1Tick() {
    if (state.portMissing) {
        view_.setLinkStatus(PortMissingText);
        return;
    }
    view_.setActivityLamp(false);

    std::optional<int> replyLength;
    if (state.requestPending) {
        replyLength = RequestReplyLength(state.requestKind, view_.sixteenBitSelected());
    }
    // A late reply to an unanswered frame of the same shape would pass for this request's reply:
    // a poll, whose reply cannot, goes first to show the line in step.
    held_ = state.requestPending &&
            unanswered_.contains(
                Shape{CommandCode(state.sendText), replyLength.value_or(fp0_.RThreshold())});
    QString frame;
    if (state.requestPending && !held_) {
        outstanding_ = {Outstanding::Request, state.requestKind, CommandCode(state.sendText), 0};
        slotSent_ = true;
        frame = state.sendText;
    } else {
        state.pollPending = true;
        const Poll& poll = Polls()[static_cast<size_t>(state.pollStep)];
        replyLength = poll.replyLength;
        outstanding_ = {Outstanding::Poll, QString(), CommandCode(poll.text), 0};
        frame = poll.text;
    }
    if (replyLength) {
        fp0_.setRThreshold(*replyLength);
    }
    outstanding_.replyLength = fp0_.RThreshold();

    frame = comm::Frame(frame);
    if (!held_) {
        state.sendText = frame; // a held request keeps its command text in the slot
    }
    fp0_.setInBufferCount(0);
    fp0_.setOutBufferCount(0);
    fp0_.setOutput(frame);

    Timer1.stop();
    Timer2.start(); // each wait gets the whole interval
}

void Scheduler::endWaitWithoutReply() {
    // A request that got no answer is dropped, never sent again later: by then the operator may
    // no longer want it. One placed behind it during the wait is still to be sent.
    if (outstanding_.what == Outstanding::Request && slotSent_) {
        state.requestPending = false;
        slotSent_ = false;
    }
    // One held behind this poll is dropped too: the line is still not known to be in step, and
    // holding it on could send it long after the operator asked.
    if (held_) {
        state.requestPending = false;
        held_ = false;
    }
    const Shape shape{outstanding_.code, outstanding_.replyLength};
    if (outstanding_.what != Outstanding::None && !unanswered_.contains(shape)) {
        unanswered_.append(shape);
    }
    state.pollPending = false;
    outstanding_ = {};
}

void Scheduler::Timer2Timeout() {
    view_.setLinkStatus(LinkFailed);
    endWaitWithoutReply();
    state.pollStep = 0;
    enableTimer1();
}

void Scheduler::Combo2Click(int index) {
    Timer2.setInterval((index + 1) * 1000);
}

void Scheduler::OnComm() {
    if (fp0_.CommEvent() != comm::CommControl::EvReceive) {
        return;
    }
    const QString received = fp0_.Input();
    if (outstanding_.what == Outstanding::None) {
        return; // late or stray characters: they answer nothing
    }
    const std::optional<QString> reply =
        AcceptReply(received, outstanding_.code, outstanding_.replyLength);
    if (!reply) {
        return; // not the awaited reply: the wait goes on
    }
    Timer2.stop();
    view_.setLinkStatus(LinkOk);
    view_.setActivityLamp(true);

    // The reply answers the frame on the line unless a frame that went unanswered could have
    // sent it; an error reply names no command, so any of the same length could have.
    const bool errorReply = reply->at(3) == u'!';
    const bool mayBeLate =
        std::any_of(unanswered_.cbegin(), unanswered_.cend(), [&](const Shape& earlier) {
            return earlier.length == outstanding_.replyLength &&
                   (errorReply || earlier.code == outstanding_.code);
        });
    if (!mayBeLate) {
        unanswered_.clear();
    }

    if (outstanding_.what == Outstanding::Request) {
        if (slotSent_) {
            state.requestPending = false;
            slotSent_ = false;
        }
        const auto decoder = decoders_.constFind(outstanding_.kind);
        if (decoder != decoders_.cend() && *decoder) {
            (*decoder)(*reply);
        }
    } else {
        view_.showPoll(DecodePoll(state.pollStep, *reply));
        state.pollStep = state.pollStep >= 4 ? 0 : static_cast<qint16>(state.pollStep + 1);
        state.pollPending = false;
    }
    outstanding_ = {};
    enableTimer1();
}

void Scheduler::portLost() {
    state.portMissing = true;
    if (outstanding_.what != Outstanding::None) {
        endWaitWithoutReply();
        state.pollStep = 0;
    }
    Timer2.stop();
    view_.setLinkStatus(PortMissingText);
    enableTimer1();
}

} // namespace exchange
