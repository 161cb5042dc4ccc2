#pragma once
// One frame at a time with the PLC. The send tick sends the operator's request or the next poll,
// the reply timer ends a wait that lasts too long, and the characters the line hands up end it
// when they hold the awaited reply. The scheduler owns the state of the exchange; the window
// tells it what the operator wants (a request, a port, a timeout) and shows what it reports.

#include "exchange/cycle.h"
#include "exchange/cycletimes.h"
#include "exchange/repeats.h"
#include "exchange/request.h"
#include "link/line.h"
#include "link/microtimer.h"
#include "protocol/builders.h"
#include "protocol/decode.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QTimer>
#include <deque>
#include <optional>

namespace exchange {

enum class LinkStatus {
    Ok,          // a reply was handled
    Failed,      // a wait ended without its reply
    PortMissing, // no port is open: nothing is sent
    Repeating,   // replies are handled, and the line has shown copies of them
    // A network port (tcp://HOST:PORT) in place of PortMissing: nothing is sent either.
    NotConnected,     // its connection is not (yet) made
    ConnectionClosed, // its connection was open and is gone: closed by the peer, or broken
};

// Why an operator request ended without its effect being confirmed.
enum class Failure {
    Refused,            // the PLC answered with an error reply
    NoReply,            // no reply within the reply timeout: the PLC may or may not have acted
    PortLostAfterSend,  // the port went away while the reply was awaited
    PortLostBeforeSend, // the port went away (or was not open) before it could be sent
    NotSent,            // held behind a frame that went unanswered, so never sent
    // A reply came, but on a line that repeats replies it may have been a copy of an earlier
    // one: the PLC may or may not have acted, and a value read is not shown.
    Unconfirmed,
    QueueFull, // refused when placed: kMaxWaitingRequests commands already wait to be sent
};

// Operator commands that may wait to be sent, in the order placed; one more is refused.
inline constexpr int kMaxWaitingRequests = 8;

// What the exchange shows on the window.
class ExchangeView {
public:
    virtual ~ExchangeView();
    virtual void setLinkStatus(LinkStatus status) = 0;
    virtual void setActivityLamp(bool on) = 0;
    virtual void showPoll(const protocol::PollDisplay& display) = 0;
    // The reply to an operator request.
    virtual void showReply(const exchange::Request& request, const QString& reply) = 0;
    // An operator request that ended without its effect being confirmed; errorCode is the PLC's
    // for Refused.
    virtual void reportFailure(const exchange::Request& request, Failure failure,
                               int errorCode) = 0;
    // A watched frame's reply (the frame's index among the watched frames): its words, or
    // nullopt when its data is not what the frame reads.
    virtual void showWatched(int frame, const std::optional<QList<quint16>>& words);
    // The poll at row `step` of the cycle ended without being shown: no reply, a refusal, or a
    // reply that a frame gone unanswered could have sent.
    virtual void pollUnanswered(int step);
    // The PLC refused a watched frame (an error reply that only that frame can have sent).
    virtual void watchedRefused(int frame, int errorCode);
};

// The exchanges since start, by how they ended.
struct ExchangeCounts {
    qint64 answered = 0; // a normal reply
    qint64 timedOut = 0; // no reply within the timeout
    qint64 refused = 0;  // an error reply of the PLC
    qint64 rejected = 0; // a reply skipped by the reply check: check code, station, data, shape
};

// Where the operator's request stands.
enum class SlotState {
    Empty,   // no request
    Waiting, // placed: it goes out at the next tick
    Held,    // placed, and waits behind polls until a reply shows the line to be in step
    OnLine,  // sent: it is the frame on the line
};

class Scheduler : public QObject {
    Q_OBJECT
public:
    // What is on the line right now.
    struct Outstanding {
        enum What { None, Poll, Request } what = None;
        exchange::Request request; // for a request
        protocol::Message message; // what was sent, with the reply it awaits
        QString frame;             // the frame as it went out
        int step = 0;              // for a poll: its row of the cycle
        int generation = 0;        // for a poll: the cycle table it was sent from
    };

    Scheduler(linklayer::Line& line, ExchangeView& view, QObject* parent = nullptr);
    ~Scheduler() override;

    // Start-up: the tick runs, no reply is awaited.
    void start();
    // The chosen port is open, or not: while it is not, nothing is sent, and the send tick
    // rests once it has shown that the port is missing. The port keeper alone says it; a port
    // lost while open stops the exchange here at once, and the keeper then says it is closed.
    void setPortOpen(bool open);
    bool portOpen() const { return portOpen_; }
    // An operator command joins the requests to send, which go out one at a time in the order
    // placed, each once, ahead of the polls. False, and nothing placed, when kMaxWaitingRequests
    // already wait. While any frame is unanswered, the first is held behind polls until one is
    // answered by a reply that no unanswered frame could have sent; if none is within a cycle, it
    // is dropped as not sent, and the next one waits in its place.
    bool placeRequest(const exchange::Request& request);
    // Requests placed and not yet sent.
    int waitingRequests() const;
    void setReplyTimeout(int seconds);
    // The gap between the end of one exchange and the next frame: 10 ms unless told. With 0 the
    // next frame goes out as the reply is handled, before the window shows it.
    // On a line that repeats replies the gap is made long enough for the copies to come before
    // the next frame (repeatGapMs()), whatever was chosen.
    void setTickInterval(int ms);
    int tickInterval() const { return chosenGapMs_; }
    // The line has shown copies of replies (since the port was opened), and the gap it then
    // needs: the longest a copy came after its reply, with room to spare.
    bool lineRepeats() const { return repeats_.repeating(); }
    int repeatGapMs() const { return repeats_.gapMs(); }
    // The station (1..99) the polls go to; 1 unless told.
    void setStation(int station);
    int station() const { return station_; }

    // The watched registers' frames, read after the fixed polls from the next watched row on; none:
    // the cycle is the fixed polls alone. A watched frame's reply that was awaited when the frames
    // changed is not shown.
    void setWatchedFrames(const std::vector<protocol::Message>& frames);
    const CycleTable& cycle() const { return table_; }

    // Read-only views, for the window's tests and tools.
    const ExchangeCounts& counts() const { return counts_; }
    // The median of the last whole cycles' durations (first poll sent to first poll sent again).
    std::optional<double> cycleMedianMs() const { return cycleTimes_.medianMs(); }
    const Outstanding& outstanding() const { return outstanding_; }
    int pollStep() const { return pollStep_; }
    SlotState slotState() const { return slot_; }
    // The slot holds a request to send, or one awaiting its reply.
    bool requestPending() const { return slot_ != SlotState::Empty; }
    const exchange::Request& pendingRequest() const { return request_; }
    // The request placed last, if any waits: the one a click just placed.
    const exchange::Request& lastPlacedRequest() const {
        return waiting_.empty() ? request_ : waiting_.back();
    }
    bool ticking() const { return sendTick_.isActive(); }
    bool awaitingReply() const { return replyTimer_.isActive(); }
    int replyTimeoutMs() const { return replyTimer_.interval(); }

    // The timers' handlers. Public so that tests can step time instead of waiting for it.
    void onSendTick();
    void onReplyTimeout();

signals:
    // The send tick fired; its handler runs next.
    void tickFired();
    // A tick has been handled (whether or not it sent).
    void ticked();

private:
    struct Report {
        exchange::Request request;
        Failure failure;
        int errorCode = 0;
    };

    // The characters the line hands up: in replies.cpp, with noteUnanswered and mayBeLate.
    void onCharactersArrived();
    void onLineLost();
    // Ends the wait in progress without its reply; the requests it leaves unconfirmed are added
    // to `reports`, as `failure` (for the one on the line) and NotSent (for one held behind it).
    void endWaitWithoutReply(Failure failure, QList<Report>& reports);
    // Drops the requests that have not gone out.
    void dropUnsent(Failure failure, QList<Report>& reports);
    // The slot is empty: the next request placed, if any, takes it.
    void takeNextWaiting();
    // A reply's start where no reply was awaited, or a second reply for one frame, while no frame
    // waits for a late reply: the line repeats replies, a copy coming up to `delayNs` after the
    // reply it repeats.
    void noteCopy(qint64 delayNs);
    // Bytes the reply scan skipped in this wait, to tell a copy of another code once it is whole.
    void noteReplyOfOtherCode(QByteArrayView skipped, const protocol::Message& awaited);
    void forgetRepeats();
    int gapMs() const;
    // What the link status says while no port is open.
    LinkStatus closedStatus() const;
    void report(const QList<Report>& reports);
    // Enables the send tick, with the waker armed for the moment its interval is up.
    void enableSendTick();
    // Whether a frame that went unanswered could have sent `reply` to the frame awaiting
    // `awaited`: any, for an error reply, which names no message; one of the same shape else.
    bool mayBeLate(const protocol::Message& awaited, bool errorReply) const;
    void noteUnanswered(const protocol::Message& message);
    // The poll answered, refused or not, goes on to the next row; a poll from a table since
    // replaced leaves the step where the change put it.
    void advancePoll(const Outstanding& answered);
    // A poll that went wrong starts the cycle over.
    void restartCycle();

    linklayer::Line& line_;
    ExchangeView& view_;
    QTimer sendTick_;
    QTimer replyTimer_;

    bool portOpen_ = false;
    bool lostSinceOpen_ = false; // the open port was lost, and none has opened since
    SlotState slot_ = SlotState::Empty;
    exchange::Request request_;             // the request slot
    std::deque<exchange::Request> waiting_; // placed behind the slot's, in order
    int heldPolls_ = 0;                     // polls sent while the slot's request was held
    int chosenGapMs_ = 10;
    // The line repeats replies: since when the last reply was handled, the longest a copy came
    // after its reply, and how long after the last reply the frame on the line went out.
    RepeatWatch repeats_;
    bool otherReplyInWait_ = false; // a sound reply of another shape came in this wait
    bool passedOverCopy_ = false;   // a reply the same as one of a moment ago was passed over
    // That reply, taken after all when no other comes within a copy's window (onHeldReplyDue).
    QByteArray heldReply_;
    QTimer heldTimer_;
    void onHeldReplyDue();
    // The bytes, in this wait, from the start of a reply of another code on (noteReplyOfOtherCode).
    QByteArray otherCodeBytes_;
    static constexpr qsizetype kLongestKeptOtherReply = 256;
    int pollStep_ = 0; // the row of the cycle that the next poll frame carries
    int station_ = 1;
    std::vector<protocol::Message> watched_;
    CycleTable table_ = cycleTable(1);
    int generation_ = 0; // counts changes of table_'s watched rows
    ExchangeCounts counts_;
    CycleTimes cycleTimes_;
    Outstanding outstanding_;
    // Frames whose wait ended without their reply: it may still come, and it would pass for the
    // reply to a later frame of the same shape (code and length), or for any frame's refusal.
    // Cleared once a reply comes that none of them could have sent: replies come in the order
    // of their frames, so that shows the line to be in step again.
    QList<protocol::Message> unanswered_;
    // Wakes the event loop the moment the send tick is due. Qt rounds each wait up to a whole
    // millisecond from when the loop goes to sleep, so without it the repaint that follows a
    // reply would be added to the gap instead of overlapping it. Nothing hears its timeout: the
    // tick fires in the pass it wakes.
    linklayer::MicroTimer waker_;
};

} // namespace exchange
