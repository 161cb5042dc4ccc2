// The scheduler's side of a reply: the characters the line hands up scanned for the awaited
// reply, whether a frame gone unanswered could have sent it, and what it then means for the
// cycle, the request and the window.
#include "exchange/scheduler.h"

#include "link/traffic.h"
#include "protocol/decode.h"
#include "protocol/frame.h"
#include "protocol/reply.h"

#include <algorithm>
#include <utility>

namespace exchange {

void Scheduler::noteUnanswered(const protocol::Message& message) {
    if (!unanswered_.contains(message)) {
        unanswered_.append(message);
    }
}

bool Scheduler::mayBeLate(const protocol::Message& awaited, bool errorReply) const {
    return std::any_of(unanswered_.cbegin(), unanswered_.cend(),
                       [&](const protocol::Message& earlier) {
                           return errorReply || (earlier.replyLength == awaited.replyLength &&
                                                 earlier.replyCode == awaited.replyCode);
                       });
}

void Scheduler::noteReplyOfOtherCode(QByteArrayView skipped, const protocol::Message& awaited) {
    // A reply of another code is dropped at its first bytes, before it is whole: the rest follows
    // as noise. Kept until its end comes, it tells a sound copy of another frame's reply, which
    // shows a repeating line before a copy of the same shape can pass for an answer, from noise.
    if (otherCodeBytes_.isEmpty() && !protocol::holdsReplyOfOtherCode(skipped, awaited)) {
        return;
    }
    otherCodeBytes_ += skipped;
    if (protocol::holdsWholeReply(otherCodeBytes_, station_)) {
        otherCodeBytes_.clear();
        otherReplyInWait_ = true;
        noteCopy(repeats_.sinceReplyNs() - line_.nsSinceLastRead());
    } else if (otherCodeBytes_.size() > kLongestKeptOtherReply) {
        otherCodeBytes_.clear();
    }
}

void Scheduler::onCharactersArrived() {
    if (outstanding_.what == Outstanding::None) {
        // Late or stray characters: they answer nothing, and may show copies.
        if (protocol::replyStartIn(line_.received(), station_) != protocol::ReplyStart::None) {
            noteCopy(repeats_.copyDelayOf(line_.received(), station_, repeats_.sinceReplyNs()));
        }
        line_.takeReceived();
        return;
    }
    const protocol::Message& awaited = outstanding_.message;
    const protocol::ReplyScan scan = protocol::scanReply(line_.received(), awaited);
    // A whole, sound reply of another frame's shape in this wait is a second reply for one frame.
    const QByteArrayView skipped = line_.received().first(scan.consumed);
    const bool otherReply = scan.rejected > 0 && protocol::holdsWholeReply(skipped, station_);
    const qint64 otherDelay = otherReply ? repeats_.copyDelayOf(skipped, station_, -1) : -1;
    if (otherReply && !scan.reply) {
        // Seen now, while the wait goes on: gone from the buffer by the time the reply is whole.
        otherReplyInWait_ = true;
        noteCopy(otherDelay >= 0 ? otherDelay : repeats_.sinceReplyNs() - line_.nsSinceLastRead());
    }
    noteReplyOfOtherCode(
        scan.reply ? skipped.first(scan.consumed - scan.reply->text.size()) : skipped, awaited);
    line_.dropReceived(scan.consumed);
    counts_.rejected += scan.rejected;
    if (!scan.reply) {
        // Not the awaited reply, or not all of it yet: the wait goes on.
        line_.awaitCharacters(static_cast<int>(scan.wanted - scan.consumed));
        return;
    }
    // Time tells a copy from an answer only as closely as the line is looked at: a copy that a
    // loaded converter or host delays, read in one go with a look that came late, fits the time
    // an answer may take. A copy repeats a reply of a moment ago; so on a repeating line a reply
    // the same as one of those is passed over once, and the next is taken: the answer, after that
    // copy, or else the copy of this very answer, which says the same. Where no other comes
    // within a copy's window, it is taken after all. It costs that wait only where an answer
    // says what another said just before.
    if (!passedOverCopy_ && repeats_.mayBeLateCopy(scan.reply->text, gapMs())) {
        passedOverCopy_ = true;
        qCInfo(linklayer::trafficLog, "ev %s a reply the same as one just handled: the next taken",
               qUtf8Printable(line_.path()));
        // Held, not lost: a line taken for a repeating one may send no copy of this answer.
        heldReply_ = scan.reply->text.toLatin1();
        heldTimer_.start(std::max(
            1, std::min(repeats_.lateCopyWindowMs(gapMs()), replyTimer_.remainingTime() - 1)));
        if (line_.received().isEmpty()) {
            line_.awaitCharacters(std::min(protocol::kBareReplyLength, awaited.replyLength),
                                  awaited.replyLength);
        } else {
            onCharactersArrived();
        }
        return;
    }
    replyTimer_.stop();
    heldReply_.clear();
    heldTimer_.stop();
    // More than one reply for this frame: one of another shape, or what came before the frame
    // could be heard, both by the line's last read; or what came after its reply, with it, which
    // may repeat this very reply.
    const protocol::Reply& reply = *scan.reply;
    if (otherReply || otherReplyInWait_ ||
        protocol::replyStartIn(line_.droppedEarly(), station_) != protocol::ReplyStart::None) {
        const qint64 matched =
            std::max(otherDelay, repeats_.copyDelayOf(line_.droppedEarly(), station_, -1));
        noteCopy(matched >= 0 ? matched : repeats_.sinceReplyNs() - line_.nsSinceLastRead());
    }
    // Kept before what came after it is looked at: that may be a copy of this very reply, which
    // an identical reply of a cycle ago would otherwise pass for, a whole cycle's delay.
    repeats_.remember(reply.text);
    if (protocol::replyStartIn(line_.received(), station_) != protocol::ReplyStart::None) {
        noteCopy(repeats_.copyDelayOf(line_.received(), station_, 0));
    }
    const bool copyMayAnswer = repeats_.copyMayAnswer(line_.answerUnconfirmed());
    repeats_.replyHandled();
    if (reply.errorCode) {
        qCInfo(linklayer::trafficLog, "ev %s error reply %02d to %s", qUtf8Printable(line_.path()),
               *reply.errorCode,
               linklayer::escapeTraffic(protocol::toWire(outstanding_.frame)).constData());
    }

    // The reply answers the frame on the line unless a frame that went unanswered could have
    // sent it. Such a reply proves nothing: the frame on the line stays unanswered too.
    const bool errorReply = reply.errorCode.has_value();
    ++(errorReply ? counts_.refused : counts_.answered);
    const bool late = mayBeLate(awaited, errorReply);
    // Whichever of them sent it, a normal reply of frames that all carry the same message text
    // means the same: the values are at most one wait old.
    const bool sameMeaning =
        !errorReply && std::all_of(unanswered_.cbegin(), unanswered_.cend(),
                                   [&](const protocol::Message& earlier) {
                                       return earlier.replyCode != awaited.replyCode ||
                                              earlier.replyLength != awaited.replyLength ||
                                              earlier.text == awaited.text;
                                   });
    if (late) {
        noteUnanswered(awaited);
    } else {
        unanswered_.clear();
    }

    const Outstanding answered = std::exchange(outstanding_, {});
    const bool isPoll = answered.what == Outstanding::Poll;
    const bool current =
        isPoll && (answered.generation == generation_ || answered.step < protocol::kFixedPolls);
    // What the row reads, kept: the window's handling of the reply may rebuild the table (a
    // watch list left short).
    const PollRow& answeredRow = table_[static_cast<std::size_t>(
        std::min<int>(answered.step, static_cast<int>(table_.size()) - 1))];
    const PollReads reads = isPoll ? answeredRow.reads : PollReads::Registers;
    const int watchedFrame = answeredRow.watchedFrame;
    const int words = answeredRow.words;
    // Only this frame can have sent it: the PLC refuses these registers. The link works; the
    // window leaves them out, and the cycle goes on.
    const bool watchedRefused =
        isPoll && errorReply && !late && !copyMayAnswer && current && reads == PollReads::Watched;
    QList<Report> reports;
    if (!isPoll && slot_ == SlotState::OnLine) {
        slot_ = SlotState::Empty; // before the window hears of it
        takeNextWaiting();
    }
    // The cycle's next row. A refused poll starts the cycle again, as a timeout.
    const auto step = [&] {
        if (isPoll && errorReply && !watchedRefused) {
            restartCycle();
        } else if (isPoll) {
            advancePoll(answered);
        }
    };
    const auto show = [&] {
        // A request was sent only while no frame was unanswered, so its reply is its own: the
        // link works, also when the PLC refuses. So it does for a poll's watched registers the
        // PLC refuses; any other refused poll leaves the display as it was.
        const bool linkWorks = !isPoll || watchedRefused || !errorReply;
        view_.setLinkStatus(!linkWorks             ? LinkStatus::Failed
                            : repeats_.repeating() ? LinkStatus::Repeating
                                                   : LinkStatus::Ok);
        if (linkWorks) {
            view_.setActivityLamp(true);
        }
        if (copyMayAnswer) {
            // Time cannot tell this reply from a copy of an earlier one: nothing of it is shown.
            if (!isPoll) {
                reports.append({answered.request, Failure::Unconfirmed, 0});
            } else if (current) {
                view_.pollUnanswered(answered.step);
            }
        } else if (!isPoll) {
            if (errorReply) {
                reports.append({answered.request, Failure::Refused, *reply.errorCode});
            } else {
                view_.showReply(answered.request, reply.text);
            }
        } else if (watchedRefused) {
            view_.watchedRefused(watchedFrame, *reply.errorCode);
            view_.pollUnanswered(answered.step);
        } else if (errorReply) {
            if (current) {
                view_.pollUnanswered(answered.step);
            }
        } else if (!current) {
            // Read for a watch list since replaced.
        } else if (late && !sameMeaning) {
            view_.pollUnanswered(answered.step);
        } else if (reads == PollReads::Watched) {
            view_.showWatched(watchedFrame,
                              answered.message.replyData == protocol::ReplyData::Digits
                                  ? protocol::contactBits(reply.text, words)
                                  : protocol::registerWords(reply.text, words));
        } else {
            view_.showPoll(protocol::decodePoll(fixedPoll(reads), reply.text));
        }
    };
    if (gapMs() == 0 && portOpen_) {
        // With no gap the next frame goes out before the window shows this reply: its work then
        // overlaps the next exchange instead of adding to the cycle. A watch list the window
        // changes meanwhile is taken up as one the operator changes during a wait.
        step();
        onSendTick();
        show();
    } else {
        // The window first: a watch list it changes decides where the cycle goes on.
        show();
        step();
        enableSendTick();
    }
    report(reports);
}

} // namespace exchange
