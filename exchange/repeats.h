#pragma once
// What a line has shown of repeated replies since it was opened (a converter, a radio link or a
// serial server that sends a reply twice): whether it repeats, how long after its reply a copy
// comes, and so the gap it needs and whether a copy may have answered the frame just answered.
// Times only, no I/O: the scheduler tells it what happened.

#include <QByteArray>
#include <QByteArrayView>
#include <QElapsedTimer>
#include <QString>
#include <array>
#include <utility>

namespace exchange {

class RepeatWatch {
public:
    RepeatWatch();

    // Another line, or the same opened again: nothing is known of it.
    void forget();
    // A reply came now: its text, to tell the copies of it.
    void remember(const QString& text);
    // It has been handled: the time since the last reply counts from now.
    void replyHandled() { sinceReply_.start(); }
    // Since the last reply was handled; false before any.
    bool anyReply() const { return sinceReply_.isValid(); }
    qint64 sinceReplyNs() const { return sinceReply_.isValid() ? sinceReply_.nsecsElapsed() : -1; }
    // A frame goes out now: how long after the last reply, for copyMayAnswer().
    void frameSent() { sentAfterReplyNs_ = sinceReplyNs(); }

    // A copy came, `delayNs` after the reply it repeats. True the first time: the line repeats.
    bool noteCopy(qint64 delayNs);
    // How long after the reply it repeats the latest whole copy among `bytes` (replies from
    // `station`) came, by the last replies handled; `otherwise` where none is a copy of one.
    qint64 copyDelayOf(QByteArrayView bytes, int station, qint64 otherwise) const;

    // Whether a reply of `text` now may be a copy of one handled a moment ago, come later than
    // copies have: on a repeating line, the same text handled within twice the longest copy delay
    // and `gapMs` and a spare.
    bool mayBeLateCopy(const QString& text, int gapMs) const;
    // That window, in milliseconds: how long after a reply passed over its copy or the answer
    // still comes.
    int lateCopyWindowMs(int gapMs) const;

    bool repeating() const { return repeating_; }
    // The gap the line needs for its copies to come before the next frame: the longest delay of a
    // copy seen, a quarter more and 5 ms, at most the longest gap; 0 on a line that does not
    // repeat.
    int gapMs() const;
    // Whether a copy of an earlier reply may have answered the frame last sent: on a repeating
    // line, a reply that came too soon from a peer not known either way (`unconfirmed`), or a
    // frame sent sooner after the last reply than a copy may come.
    bool copyMayAnswer(bool unconfirmed) const;

private:
    bool repeating_ = false;
    qint64 copyDelayNs_ = 0;
    QElapsedTimer sinceReply_;
    qint64 sentAfterReplyNs_ = -1;
    // The replies handled last, and when (by clock_): a ring, the newest at newest_. Their texts
    // are shared with the replies, not copied.
    QElapsedTimer clock_;
    std::array<std::pair<QString, qint64>, 32> recentReplies_{};
    std::size_t newest_ = 0;
};

} // namespace exchange
