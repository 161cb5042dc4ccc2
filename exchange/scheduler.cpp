#include "exchange/scheduler.h"

#include "protocol/frame.h"
#include "protocol/reply.h"

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>
#endif

#include <algorithm>

namespace exchange {

namespace {
constexpr int kTickMs = 10;
constexpr int kDefaultTimeoutMs = 1000;
} // namespace

ExchangeView::~ExchangeView() = default;

Scheduler::Scheduler(serial::SerialLine& line, ExchangeView& view, QObject* parent)
    : QObject(parent), line_(line), view_(view) {
    // The tick paces every exchange, so its interval must hold; a coarse timer may fire late.
    sendTick_.setTimerType(Qt::PreciseTimer);
    sendTick_.setInterval(kTickMs);
    // A coarse timer may also fire early; the PLC must get the whole of the chosen timeout.
    replyTimer_.setTimerType(Qt::PreciseTimer);
    replyTimer_.setInterval(kDefaultTimeoutMs);
    connect(&sendTick_, &QTimer::timeout, this, &Scheduler::onSendTick);
    connect(&replyTimer_, &QTimer::timeout, this, &Scheduler::onReplyTimeout);
    connect(&line_, &serial::SerialLine::charactersArrived, this, &Scheduler::onCharactersArrived);
    connect(&line_, &serial::SerialLine::lost, this, &Scheduler::onLineLost);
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

void Scheduler::start() {
    requestPending_ = false;
    sendTick_.start();
    replyTimer_.stop();
}

void Scheduler::setPortOpen(bool open) {
    portOpen_ = open;
}

void Scheduler::setReplyTimeout(int seconds) {
    replyTimer_.setInterval(seconds * 1000);
}

void Scheduler::setTickInterval(int ms) {
    sendTick_.setInterval(ms);
}

void Scheduler::enableSendTick() {
    sendTick_.start();
#ifdef Q_OS_LINUX
    if (wakeFd_ >= 0) {
        const int ms = sendTick_.interval();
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
    // Nothing more: the send tick is due now and fires in this same pass of the event loop.
}

void Scheduler::placeRequest(const protocol::Request& request) {
    request_ = request;
    requestPending_ = true;
    slotSent_ = false;
    held_ = false;
}

void Scheduler::onSendTick() {
    if (!portOpen_) {
        view_.setLinkStatus(LinkStatus::PortMissing);
        emit ticked();
        return;
    }
    view_.setActivityLamp(false);

    // A late reply to an unanswered frame of the same shape would pass for this request's reply:
    // a poll, whose reply cannot, goes first to show the line in step.
    held_ = requestPending_ &&
            unanswered_.contains(Shape{request_.command.replyCode, request_.command.replyLength});
    if (requestPending_ && !held_) {
        outstanding_ = {Outstanding::Request, request_, request_.command, {}};
        slotSent_ = true;
    } else {
        outstanding_ = {
            Outstanding::Poll, {}, protocol::polls()[static_cast<size_t>(pollStep_)], {}};
    }
    outstanding_.frame = protocol::frame(outstanding_.command.text);

    line_.awaitCharacters(outstanding_.command.replyLength);
    line_.discardBuffers();
    line_.send(protocol::toWire(outstanding_.frame));

    sendTick_.stop();
    replyTimer_.start(); // each wait gets the whole interval
    emit ticked();
}

void Scheduler::endWaitWithoutReply() {
    // A request that got no answer is dropped, never sent again later: by then the operator may
    // no longer want it. One placed behind it during the wait is still to be sent.
    if (outstanding_.what == Outstanding::Request && slotSent_) {
        requestPending_ = false;
        slotSent_ = false;
    }
    // One held behind this poll is dropped too: the line is still not known to be in step, and
    // holding it on could send it long after the operator asked.
    if (held_) {
        requestPending_ = false;
        held_ = false;
    }
    const Shape shape{outstanding_.command.replyCode, outstanding_.command.replyLength};
    if (outstanding_.what != Outstanding::None && !unanswered_.contains(shape)) {
        unanswered_.append(shape);
    }
    outstanding_ = {};
}

void Scheduler::onReplyTimeout() {
    view_.setLinkStatus(LinkStatus::Failed);
    endWaitWithoutReply();
    pollStep_ = 0;
    enableSendTick();
}

void Scheduler::onCharactersArrived() {
    const QString received = protocol::fromWire(line_.takeReceived());
    if (outstanding_.what == Outstanding::None) {
        return; // late or stray characters: they answer nothing
    }
    const protocol::Command& awaited = outstanding_.command;
    const std::optional<protocol::Reply> reply =
        protocol::acceptReply(received, awaited.replyCode, awaited.replyLength, awaited.replyData);
    if (!reply) {
        return; // not the awaited reply: the wait goes on
    }
    replyTimer_.stop();
    view_.setLinkStatus(LinkStatus::Ok);
    view_.setActivityLamp(true);

    // The reply answers the frame on the line unless a frame that went unanswered could have
    // sent it; an error reply names no command, so any of the same length could have.
    const bool errorReply = reply->errorCode.has_value();
    const bool mayBeLate =
        std::any_of(unanswered_.cbegin(), unanswered_.cend(), [&](const Shape& earlier) {
            return earlier.length == awaited.replyLength &&
                   (errorReply || earlier.code == awaited.replyCode);
        });
    if (!mayBeLate) {
        unanswered_.clear();
    }

    const Outstanding answered = std::exchange(outstanding_, {});
    if (answered.what == Outstanding::Request) {
        if (slotSent_) {
            requestPending_ = false;
            slotSent_ = false;
        }
        view_.showReply(answered.request, reply->text);
    } else {
        view_.showPoll(protocol::decodePoll(pollStep_, reply->text));
        pollStep_ = pollStep_ >= protocol::kPollSteps - 1 ? 0 : pollStep_ + 1;
    }
    enableSendTick();
}

void Scheduler::onLineLost() {
    portOpen_ = false;
    if (outstanding_.what != Outstanding::None) {
        endWaitWithoutReply();
        pollStep_ = 0;
    }
    replyTimer_.stop();
    view_.setLinkStatus(LinkStatus::PortMissing);
    enableSendTick();
}

} // namespace exchange
