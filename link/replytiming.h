#pragma once
// When the host serial device listens while a reply comes: the quiet spells after a frame, the
// look at the line when the peer can just have heard the frame, and what that look teaches of the
// peer. The terminal driver wakes a listener at every character that comes in, even while VMIN
// holds readiness back, and no reply can be complete before the frame and the reply have both
// crossed the line; so the device stops listening until all but the last few characters could be
// there. Pure: the device reads the clock and the line and asks this what to do, so that it has a
// table test. What came before an answer could begin is linetime.h's rule.

#include <QtGlobal>

namespace linklayer {

// What waited at the look when the peer could just have heard the frame.
enum class FrameEndLook {
    Late,              // nothing waited, but the look came late: it proves nothing
    Paced,             // nothing waited, on time: the peer keeps to the line's time
    InTime,            // what waited can all be answer
    Early,             // some of it came before any answer could begin (charactersBeforeAnswer)
    PerhapsFastAnswer, // a whole reply that soon from a peer never seen paced: ends the wait,
                       // unconfirmed (charactersPerhapsBeforeAnswer)
    MoreThanAReply,    // that soon and unconfirmed too, but more than one reply: no fast peer's
    FastPeer,          // such a reply several frames in a row: the peer beats the line
};

class ReplyTiming {
public:
    // Characters of a reply still to come when listening starts again after a frame: enough to
    // cover a timer that fires late by a millisecond or so.
    static constexpr int kListenAheadCharacters = 2;
    // A quiet spell shorter than this saves less than its timer costs.
    static constexpr qint64 kShortestQuietUs = 2000;
    // A second spell, for the rest of a reply that had hardly begun when the first ended (the
    // PLC's scan came before it), pays for its timer from this many characters on, and this long.
    static constexpr qint64 kShortestRestSpellCharacters = 6;
    static constexpr qint64 kShortestRestSpellUs = 1000;
    // From this rate on (a character in this time or less) a character is worth less than the
    // wake-ups it costs to listen for the end of a reply: at some 150 replies a second the driver
    // would wake the reader for each of the last characters. The rest spell then lasts to the
    // last character but one, and the last is heard as it comes: a spell to the end would hear it
    // up to a character late, half a character on average, some 1.5 % of the cycle at 115200.
    static constexpr qint64 kFastLineCharacterNs = 300'000; // 38400 baud
    static constexpr qint64 kShortestFastRestCharacters = 2;
    // Whole replies there too early, in a row, before a peer is taken for one faster than the
    // line.
    static constexpr int kEarlyRepliesForFastPeer = 3;
    // The peer's delay before its reply (a PLC's scan) is learned from the last replies whose end
    // was heard as it came (listened for, not found waiting at a spell's end): the least of up to
    // this many, once there are at least the second figure of them, less this margin for the
    // wake-up that heard it. Told from the reply's end, the delay takes in how much the peer's
    // clock stretches or shortens its reply. The first spell then lasts that much longer, so that
    // it ends with all but the last few characters in rather than the scan's worth more, each of
    // which would wake the reader. Never more than the reply's own line time.
    static constexpr int kDelaySamples = 8;
    static constexpr int kDelaySamplesNeeded = 4;
    static constexpr qint64 kDelayMarginUs = 250;
    // Exchanges in a row in which nothing waited at the frame's end and nothing came before an
    // answer could begin, on a line not known to repeat, after which the look at the frame's end
    // is left out: it would find nothing, and it costs a wake-up an exchange. A peer faster than
    // the line never gets there (its reply waits at every look). What comes early after that is
    // still told by time at the spell's end, and brings the look back.
    static constexpr int kCleanExchangesBeforeNoLook = 8;

    // A line of `characterNs` a character (0: not known, and no spell), nothing known of its peer.
    explicit ReplyTiming(qint64 characterNs = 0) : characterNs_(characterNs) {}

    qint64 characterNs() const { return characterNs_; }
    // Characters the reader waits for (the wake threshold), and of the answer to the next frame.
    void setAwaited(int characters) { awaited_ = characters; }
    int awaited() const { return awaited_; }
    void setExpected(int characters) { expected_ = characters; }
    // The line has shown copies of replies: a whole reply there too early is one of them, and no
    // sign of a peer faster than the line.
    void setRepeating() { repeating_ = true; }

    // A frame of `characters` has been written, the clock started before it. The first quiet
    // spell, in microseconds from now; 0: listen (a peer faster than the line, nothing awaited,
    // or a spell too short to pay). `canSleep`: the device can stop listening at all. The spell
    // ends first at the frame-end look where frameEndLookDue() says so.
    qint64 frameWritten(qint64 characters, bool canSleep);
    bool frameEndLookDue() const { return lookAtFrameEndDue_; }
    // The look at the frame's end: `waiting` characters wait in the driver `sinceNs` after the
    // write began.
    FrameEndLook lookAtFrameEnd(qint64 sinceNs, qint64 waiting);
    // After that look, the rest of the first spell from `sinceNs` on, in microseconds (0 or less:
    // at once).
    qint64 firstSpellLeftUs(qint64 sinceNs);
    // At a spell's end, `there` characters of the reply in (in the driver and the port): another
    // spell for the rest of the reply, in microseconds; 0: listen now.
    qint64 restSpellUs(qint64 there);
    // `count` characters were read `sinceNs` after the write began.
    void noteEarlyCharacters(qint64 count, qint64 sinceNs);
    // Characters were found waiting where no reply was awaited (dropped before a send).
    void noteStray() { cleanExchanges_ = 0; }

    // Of what was read since the frame, how many characters came before any answer to it could
    // begin; and up to how many may have (a whole reply too early from a peer never seen paced).
    qint64 charactersBeforeAnswer() const { return beforeAnswer_; }
    qint64 charactersPerhapsBeforeAnswer() const { return perhapsBeforeAnswer_; }
    bool pacedPeer() const { return pacedPeer_; }
    bool fasterThanLine() const { return fasterThanLine_; }

private:
    // In microseconds, cut, for the judgements made in them.
    qint64 characterUs() const { return characterNs_ / 1000; }
    // How long after a write the peer can have heard all of it, a fast clock allowed for.
    qint64 frameHeardUs() const;
    int answerCharacters() const { return awaited_ > expected_ ? awaited_ : expected_; }
    // What the first spell adds for the peer's delay before its reply, in microseconds.
    qint64 replyDelayUs() const;
    void noteDelay(qint64 delayUs);

    // Nanoseconds one character takes on the line at the settings of the open.
    qint64 characterNs_ = 0;
    int awaited_ = 0;
    int expected_ = 0; // of the answer to the next frame written
    // Whole replies were there before the line could have carried them, several in a row: a pty
    // with a peer that does not keep to the line's time. One alone may be a stray copy.
    bool fasterThanLine_ = false;
    int earlyWholeReplies_ = 0;
    // The last frame's length; how long after it the characters read can be judged (the quiet
    // spell's end: a peer faster than the line is then not yet told from stray bytes before it);
    // what has been read since it; and how many of those came before an answer could begin.
    qint64 writtenCharacters_ = 0;
    qint64 judgeAfterUs_ = 0;
    qint64 readSinceWrite_ = 0;
    qint64 beforeAnswer_ = 0;
    qint64 perhapsBeforeAnswer_ = 0;
    // A quiet spell first wakes when the peer can just have heard the frame: what waits then came
    // before any answer could begin. Once nothing waited then, the peer keeps to the line's time,
    // and a whole reply waiting then is a stray copy too.
    bool lookAtFrameEndDue_ = false;
    qint64 quietUs_ = 0;
    bool pacedPeer_ = false;
    bool repeating_ = false;
    // Exchanges in a row with nothing early in them (kCleanExchangesBeforeNoLook), and whether the
    // look of this one found nothing.
    int cleanExchanges_ = 0;
    bool lookFoundNothing_ = true;
    // What of the reply was there at the end of the last spell, to tell a reply still coming from
    // one that stopped; whether the first spell has ended.
    qint64 thereAtLastLook_ = 0;
    bool firstSpellEnded_ = false;
    // The device listens, with less than the reply in: its end will be heard as it comes.
    bool tailHeard_ = false;
    // The answer's length when the frame was written (the counts awaited go down as it comes).
    qint64 replyCharacters_ = 0;
    // The peer's delays before its last replies, the oldest overwritten (kDelaySamples).
    qint64 delaysUs_[kDelaySamples] = {};
    int delayCount_ = 0;
    int nextDelay_ = 0;
};

} // namespace linklayer
