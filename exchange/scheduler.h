#pragma once
// One frame at a time with the PLC: the send timer's tick sends an operator request or the next
// poll, the reply timer ends a wait that lasts too long, and the receive event takes the reply.

#include "exchange/polldecode.h"
#include "exchange/state.h"
#include "link/commcontrol.h"

#include <QHash>
#include <QObject>
#include <QSocketNotifier>
#include <QTimer>
#include <functional>
#include <memory>

namespace exchange {

inline const QString LinkOk = QStringLiteral("通讯正常");
inline const QString LinkFailed = QStringLiteral("通讯不正常");
inline const QString PortMissingText = QStringLiteral("您的电脑没有此通讯口");

// What the exchange shows and reads on the window.
class ExchangeView {
public:
    virtual ~ExchangeView();
    virtual void setLinkStatus(const QString& text) = 0; // Label2
    virtual void setActivityLamp(bool on) = 0;           // Shape4
    virtual bool sixteenBitSelected() const = 0;         // Option3
    virtual void showPoll(const PollDisplay& display) = 0;
};

class Scheduler : public QObject {
    Q_OBJECT
public:
    using ReplyDecoder = std::function<void(const QString& reply)>;

    // What is on the line right now.
    struct Outstanding {
        enum What { None, Poll, Request } what = None;
        QString kind;        // the request's kind, for a request
        QString code;        // command code that the reply must echo
        int replyLength = 0; // characters awaited
    };

    Scheduler(comm::CommControl& fp0, ExchangeView& view, QObject* parent = nullptr);
    ~Scheduler() override;

    ExchangeState state;
    QTimer Timer1; // send timer, 10 ms
    QTimer Timer2; // reply timer

    // The decoder of operator replies of one kind; kinds without one are only taken in.
    void setDecoder(const QString& kind, ReplyDecoder decoder);

    // An operator command fills the request slot. A request not yet sent is replaced; one whose
    // reply is awaited keeps its place and this one goes out after it.
    void placeRequest(const QString& kind, const QString& commandText);

    void Timer1Tick();
    void Timer2Timeout();
    void Combo2Click(int index);
    void OnComm();
    // The open port broke: nothing can be sent until a port is chosen again.
    void portLost();

    const Outstanding& outstanding() const { return outstanding_; }

private:
    // A reply told apart by its command code and its length; nothing else in it names the frame.
    struct Shape {
        QString code;
        int length = 0;
        friend bool operator==(const Shape&, const Shape&) = default;
    };

    void endWaitWithoutReply();
    // Enables Timer1 and wakes the event loop the moment its interval is up. Qt rounds each wait
    // up to a whole millisecond from when the loop goes to sleep, so without this the repaint
    // that follows a reply would be added to the tick instead of overlapping it.
    void enableTimer1();
    void onWake();

    comm::CommControl& fp0_;
    ExchangeView& view_;
    QHash<QString, ReplyDecoder> decoders_;
    Outstanding outstanding_;
    bool slotSent_ = false; // the slot's request is the one on the line
    // Frames whose wait ended without their reply: it may still come, and it would pass for the
    // reply to a later frame of the same shape. Cleared once a reply comes that none of them
    // could have sent, which shows the line to be in step again.
    QList<Shape> unanswered_;
    bool held_ = false; // the slot's request waits behind the poll on the line until then
    int wakeFd_ = -1;   // a timerfd armed with each enabling of Timer1
    std::unique_ptr<QSocketNotifier> waker_;
};

} // namespace exchange
