#include "link/replytiming.h"

#include "link/linetime.h"

#include <algorithm>

namespace linklayer {

qint64 ReplyTiming::frameHeardUs() const {
    return frameHeardNs(characterNs_, writtenCharacters_) / 1000;
}

qint64 ReplyTiming::frameWritten(qint64 characters, bool canSleep) {
    // The exchange of the frame before ends here: was anything in it early?
    if (writtenCharacters_ > 0) {
        const bool clean = lookFoundNothing_ && beforeAnswer_ == 0 && perhapsBeforeAnswer_ == 0;
        cleanExchanges_ = clean ? std::min(cleanExchanges_ + 1, kCleanExchangesBeforeNoLook) : 0;
    }
    writtenCharacters_ = characters;
    lookFoundNothing_ = true;
    readSinceWrite_ = 0;
    beforeAnswer_ = 0;
    perhapsBeforeAnswer_ = 0;
    // Stop listening until all but the last few characters could be there. A peer that turns out
    // faster than the line (a pty) is listened to throughout.
    const qint64 lineUs =
        (characters + answerCharacters() - kListenAheadCharacters) * characterUs();
    judgeAfterUs_ = lineUs;
    thereAtLastLook_ = 0;
    firstSpellEnded_ = false;
    tailHeard_ = false;
    replyCharacters_ = answerCharacters();
    const qint64 quietUs = lineUs + replyDelayUs();
    if (!canSleep || fasterThanLine_ || awaited_ <= 0 || quietUs < kShortestQuietUs) {
        tailHeard_ = true; // listened to throughout
        return 0;
    }
    quietUs_ = quietUs;
    const qint64 heardUs = frameHeardUs();
    const bool lookTeaches = repeating_ || cleanExchanges_ < kCleanExchangesBeforeNoLook;
    lookAtFrameEndDue_ = lookTeaches && heardUs >= 1000 && heardUs + 1000 < quietUs;
    return lookAtFrameEndDue_ ? heardUs : quietUs;
}

FrameEndLook ReplyTiming::lookAtFrameEnd(qint64 sinceNs, qint64 waiting) {
    const bool onTime = sinceNs / 1000 <= frameHeardUs();
    lookFoundNothing_ = waiting == 0;
    if (waiting == 0) {
        if (!onTime) {
            return FrameEndLook::Late; // late, it proves nothing
        }
        pacedPeer_ = true;
        earlyWholeReplies_ = 0;
        return FrameEndLook::Paced;
    }
    const qint64 early = linklayer::charactersBeforeAnswer(characterNs_, writtenCharacters_,
                                                           sinceNs, readSinceWrite_ + waiting) -
                         readSinceWrite_;
    if (early <= 0) {
        return FrameEndLook::InTime;
    }
    // What came before the peer can have heard the frame belongs to no answer to it. Only a whole
    // reply that soon from a peer that has never kept to the line's time may be the answer of a
    // peer faster than the line (a pty with no pacing): it ends the wait, unconfirmed. What the
    // peer has shown stays shown until the next open: a loaded machine, whose looks come late,
    // would seldom show it again.
    if (waiting < awaited_ || pacedPeer_ || repeating_) {
        beforeAnswer_ = std::max(beforeAnswer_, readSinceWrite_ + early);
        earlyWholeReplies_ = 0;
        return FrameEndLook::Early;
    }
    perhapsBeforeAnswer_ = readSinceWrite_ + waiting;
    // Exactly one reply there that soon, several frames in a row: the peer beats the line, and is
    // listened to throughout from now on. More than one reply is no fast peer's.
    if (waiting > answerCharacters()) {
        earlyWholeReplies_ = 0;
        return FrameEndLook::MoreThanAReply;
    }
    if (++earlyWholeReplies_ >= kEarlyRepliesForFastPeer) {
        fasterThanLine_ = true;
        return FrameEndLook::FastPeer;
    }
    return FrameEndLook::PerhapsFastAnswer;
}

qint64 ReplyTiming::firstSpellLeftUs(qint64 sinceNs) {
    lookAtFrameEndDue_ = false;
    return quietUs_ - sinceNs / 1000;
}

qint64 ReplyTiming::replyDelayUs() const {
    if (delayCount_ < kDelaySamplesNeeded || repeating_) {
        return 0;
    }
    qint64 least = delaysUs_[0];
    for (int i = 1; i < delayCount_; ++i) {
        least = std::min(least, delaysUs_[i]);
    }
    const qint64 replyUs = replyCharacters_ * characterUs();
    const qint64 delay = least - kDelayMarginUs;
    return std::clamp<qint64>(delay, 0, replyUs);
}

void ReplyTiming::noteDelay(qint64 delayUs) {
    delaysUs_[nextDelay_] = std::max<qint64>(0, delayUs);
    nextDelay_ = (nextDelay_ + 1) % kDelaySamples;
    delayCount_ = std::min(delayCount_ + 1, kDelaySamples);
}

qint64 ReplyTiming::restSpellUs(qint64 there) {
    if (awaited_ <= 0 || fasterThanLine_) {
        return 0;
    }
    // The whole reply there when the first spell ends: the delay learned was too long for this
    // reply (or the peer was quicker this once), and it was heard late. It counts as none, so that
    // the next spells are shorter.
    if (!firstSpellEnded_) {
        firstSpellEnded_ = true;
        if (readSinceWrite_ + there >= replyCharacters_ && replyDelayUs() > 0) {
            noteDelay(0);
        }
    }
    // The line time counts no scan, so at a fast rate the reply may hardly have begun: what is
    // still to come cannot be in before its own line time. Sleep through it again rather than be
    // woken by the driver at each character, for as long as the reply has not begun (the scan
    // goes on) or has grown since the last look. At a fast rate the spell lasts what all but the
    // last character takes if the next one is only starting; at a slower one it ends a couple of
    // characters early. Either way the end of the reply is heard as it comes. Once what came
    // stops growing, it is all that comes for now (an error reply is shorter than the normal
    // one): the scan of the replies hears it at once.
    const bool fast = characterNs_ <= kFastLineCharacterNs;
    const qint64 rest = answerCharacters() - there - (fast ? 1 : kListenAheadCharacters);
    const bool coming = there == 0 || there > thereAtLastLook_;
    const bool pays =
        fast ? rest >= kShortestFastRestCharacters
             : rest >= kShortestRestSpellCharacters && rest * characterUs() >= kShortestRestSpellUs;
    if (!coming || !pays) {
        tailHeard_ = readSinceWrite_ + there < replyCharacters_;
        return 0;
    }
    thereAtLastLook_ = there;
    return (rest * characterNs_ + 999) / 1000;
}

void ReplyTiming::noteEarlyCharacters(qint64 count, qint64 sinceNs) {
    readSinceWrite_ += count;
    if (fasterThanLine_ || characterUs() <= 0 || writtenCharacters_ == 0) {
        return;
    }
    // The reply's last characters, read as they came (not at a spell's end, where they may have
    // waited): it began its own line time before, the delay after the frame could be heard.
    const qint64 answer = replyCharacters_;
    if (tailHeard_ && answer > 0 && readSinceWrite_ >= answer && readSinceWrite_ - count < answer &&
        beforeAnswer_ == 0 && perhapsBeforeAnswer_ == 0) {
        noteDelay((sinceNs - (writtenCharacters_ + answer) * characterNs_) / 1000);
    }
    if (sinceNs / 1000 < judgeAfterUs_ && !pacedPeer_ && !repeating_) {
        return; // too soon to tell a peer faster than the line from stray bytes
    }
    // All read before the characters the peer could have sent since came earlier: a copy of an
    // earlier reply, noise, a reply to some earlier frame.
    beforeAnswer_ =
        std::max(beforeAnswer_, linklayer::charactersBeforeAnswer(characterNs_, writtenCharacters_,
                                                                  sinceNs, readSinceWrite_));
}

} // namespace linklayer
