#include "exchange/repeats.h"

#include "protocol/reply.h"

#include <algorithm>

namespace exchange {
namespace {
// The gap is the longest delay of a copy seen, a quarter more and this much, so that the copies
// come before the next frame; never longer than the longest gap that can be chosen.
constexpr qint64 kRepeatGapSpareNs = 5'000'000;
constexpr int kLongestGapMs = 1000;
// A copy may come this much later than the longest seen and still pass for one.
constexpr qint64 kCopyDelaySpareNs = 2'000'000;
// Replies kept to tell which one a copy repeats: a few cycles of them.
constexpr std::size_t kRecentReplies = 32;
} // namespace

RepeatWatch::RepeatWatch() {
    clock_.start();
}

void RepeatWatch::forget() {
    repeating_ = false;
    copyDelayNs_ = 0;
    sinceReply_.invalidate();
    recentReplies_.clear();
    sentAfterReplyNs_ = -1;
}

void RepeatWatch::remember(const QString& text) {
    recentReplies_.emplace_back(text.toLatin1(), clock_.nsecsElapsed());
    if (recentReplies_.size() > kRecentReplies) {
        recentReplies_.pop_front();
    }
}

bool RepeatWatch::noteCopy(qint64 delayNs) {
    copyDelayNs_ = std::max(copyDelayNs_, std::max<qint64>(0, delayNs));
    const bool first = !repeating_;
    repeating_ = true;
    return first;
}

qint64 RepeatWatch::copyDelayOf(QByteArrayView bytes, int station, qint64 otherwise) const {
    qint64 delay = -1;
    const qint64 now = clock_.nsecsElapsed();
    for (const QByteArrayView copy : protocol::soundRepliesIn(bytes, station)) {
        for (auto it = recentReplies_.crbegin(); it != recentReplies_.crend(); ++it) {
            if (QByteArrayView(it->first) == copy) {
                delay = std::max(delay, now - it->second);
                break;
            }
        }
    }
    return delay >= 0 ? delay : otherwise;
}

int RepeatWatch::gapMs() const {
    if (!repeating_) {
        return 0;
    }
    const qint64 ns = copyDelayNs_ + copyDelayNs_ / 4 + kRepeatGapSpareNs;
    return static_cast<int>(std::min<qint64>((ns + 999'999) / 1'000'000, kLongestGapMs));
}

bool RepeatWatch::copyMayAnswer(bool unconfirmed) const {
    // Until a line has shown copies, a reply that came before its frame could be heard is taken
    // for the answer of a peer faster than the line: time cannot tell, and nothing says otherwise.
    if (!repeating_) {
        return false;
    }
    return unconfirmed ||
           (sentAfterReplyNs_ >= 0 && sentAfterReplyNs_ < copyDelayNs_ + kCopyDelaySpareNs);
}

} // namespace exchange
