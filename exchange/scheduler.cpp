#include "exchange/scheduler.h"

#include "link/traffic.h"
#include "protocol/frame.h"
#include "protocol/reply.h"

#ifdef Q_OS_LINUX
#include <sys/timerfd.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <utility>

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
    // The tick rests while no port is open; with a port again, the next one sends.
    if (open && outstanding_.what == Outstanding::None && !sendTick_.isActive()) {
        enableSendTick();
    }
}

void Scheduler::setReplyTimeout(int seconds) {
    replyTimer_.setInterval(seconds * 1000);
}

void Scheduler::setTickInterval(int ms) {
    sendTick_.setInterval(std::max(ms, 0));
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
    emit tickFired();
    if (!portOpen_) {
        view_.setLinkStatus(LinkStatus::PortMissing);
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

    // A late reply to an unanswered frame of the same shape would pass for this request's reply:
    // a poll, whose reply cannot, goes first to show the line in step.
    held_ = requestPending_ &&
            unanswered_.contains(Shape{request_.command.replyCode, request_.command.replyLength});
    if (requestPending_ && !held_) {
        outstanding_ = {Outstanding::Request, request_, request_.command, {}};
        slotSent_ = true;
    } else {
        outstanding_ = {
            Outstanding::Poll, {}, protocol::polls(station_)[static_cast<size_t>(pollStep_)], {}};
    }
    outstanding_.frame = protocol::frame(outstanding_.command.text);

    // An error reply is complete at nine characters, whatever the normal reply's length: the
    // line hands up the first nine, and the reply scan says how many more a normal reply needs.
    // The normal reply's length lets a real line sleep until it could be there, so that it is
    // taken in one go: an error reply is then seen that many character times late, at most 23 ms.
    line_.awaitCharacters(std::min(protocol::kBareReplyLength, outstanding_.command.replyLength),
                          outstanding_.command.replyLength);
    line_.discardBuffers();
    line_.send(protocol::toWire(outstanding_.frame));

    sendTick_.stop();
    replyTimer_.start(); // each wait gets the whole interval
    emit ticked();
}

void Scheduler::endWaitWithoutReply(Failure failure, QList<Report>& reports) {
    // A request that got no answer is dropped, never sent again later: by then the operator may
    // no longer want it. One placed behind it during the wait is still to be sent.
    if (outstanding_.what == Outstanding::Request) {
        reports.append({outstanding_.request, failure, 0});
        if (slotSent_) {
            requestPending_ = false;
            slotSent_ = false;
        }
    }
    // One held behind this frame is dropped too, and said so: the line is still not known to be
    // in step, and holding it on could send it long after the operator asked.
    if (held_) {
        reports.append(
            {request_, failure == Failure::NoReply ? Failure::NotSent : Failure::PortLostBeforeSend,
             0});
        requestPending_ = false;
        held_ = false;
    }
    const Shape shape{outstanding_.command.replyCode, outstanding_.command.replyLength};
    if (outstanding_.what != Outstanding::None && !unanswered_.contains(shape)) {
        unanswered_.append(shape);
    }
    outstanding_ = {};
}

void Scheduler::dropUnsent(Failure failure, QList<Report>& reports) {
    if (requestPending_ && !slotSent_) {
        reports.append({request_, failure, 0});
        requestPending_ = false;
        held_ = false;
    }
}

void Scheduler::report(const QList<Report>& reports) {
    // Last, once the exchange is in order again: the window may open a box, under which the
    // event loop, and so the exchange, goes on.
    for (const Report& r : reports) {
        view_.reportFailure(r.request, r.failure, r.errorCode);
    }
}

void Scheduler::onReplyTimeout() {
    qCInfo(serial::trafficLog, "ev %s reply timeout: %s", qUtf8Printable(line_.path()),
           serial::escapeTraffic(protocol::toWire(outstanding_.frame)).constData());
    view_.setLinkStatus(LinkStatus::Failed);
    QList<Report> reports;
    endWaitWithoutReply(Failure::NoReply, reports);
    pollStep_ = 0;
    enableSendTick();
    report(reports);
}

void Scheduler::onCharactersArrived() {
    if (outstanding_.what == Outstanding::None) {
        line_.takeReceived(); // late or stray characters: they answer nothing
        return;
    }
    const protocol::Command& awaited = outstanding_.command;
    const protocol::ReplyScan scan = protocol::scanReply(line_.received(), awaited);
    line_.dropReceived(scan.consumed);
    if (!scan.reply) {
        // Not the awaited reply, or not all of it yet: the wait goes on.
        line_.awaitCharacters(static_cast<int>(scan.wanted - scan.consumed));
        return;
    }
    replyTimer_.stop();
    const protocol::Reply& reply = *scan.reply;
    if (reply.errorCode) {
        qCInfo(serial::trafficLog, "ev %s error reply %02d to %s", qUtf8Printable(line_.path()),
               *reply.errorCode,
               serial::escapeTraffic(protocol::toWire(outstanding_.frame)).constData());
    }

    // The reply answers the frame on the line unless a frame that went unanswered could have
    // sent it: one of the same shape, or any, for an error reply, which names no command.
    const bool errorReply = reply.errorCode.has_value();
    const bool mayBeLate =
        std::any_of(unanswered_.cbegin(), unanswered_.cend(), [&](const Shape& earlier) {
            return errorReply ||
                   (earlier.length == awaited.replyLength && earlier.code == awaited.replyCode);
        });
    if (!mayBeLate) {
        unanswered_.clear();
    }

    const Outstanding answered = std::exchange(outstanding_, {});
    QList<Report> reports;
    if (answered.what == Outstanding::Request) {
        // The link works, also when the PLC refuses.
        view_.setLinkStatus(LinkStatus::Ok);
        view_.setActivityLamp(true);
        if (slotSent_) {
            requestPending_ = false;
            slotSent_ = false;
        }
        if (errorReply) {
            reports.append({answered.request, Failure::Refused, *reply.errorCode});
        } else {
            view_.showReply(answered.request, reply.text);
        }
    } else if (errorReply) {
        // A refused poll leaves the display as it was and starts the cycle again, as a timeout.
        view_.setLinkStatus(LinkStatus::Failed);
        pollStep_ = 0;
    } else {
        view_.setLinkStatus(LinkStatus::Ok);
        view_.setActivityLamp(true);
        view_.showPoll(protocol::decodePoll(pollStep_, reply.text));
        pollStep_ = pollStep_ >= protocol::kPollSteps - 1 ? 0 : pollStep_ + 1;
    }
    enableSendTick();
    report(reports);
}

void Scheduler::onLineLost() {
    QList<Report> reports;
    if (outstanding_.what != Outstanding::None) {
        endWaitWithoutReply(Failure::PortLostAfterSend, reports);
        pollStep_ = 0;
    }
    dropUnsent(Failure::PortLostBeforeSend, reports);
    replyTimer_.stop();
    sendTick_.stop(); // until a port opens again
    view_.setLinkStatus(LinkStatus::PortMissing);
    report(reports);
}

} // namespace exchange
