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
// A copy delayed by a loaded converter or host still comes within twice its delay and this.
constexpr qint64 kLateCopySpareNs = 50'000'000;
} // namespace

RepeatWatch::RepeatWatch() {
    clock_.start();
}

void RepeatWatch::forget() {
    repeating_ = false;
    copyDelayNs_ = 0;
    sinceReply_.invalidate();
    recentReplies_.fill({});
    sentAfterReplyNs_ = -1;
}

void RepeatWatch::remember(const QString& text) {
    newest_ = (newest_ + 1) % recentReplies_.size();
    recentReplies_[newest_] = {text, clock_.nsecsElapsed()};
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
        // Newest first: a copy repeats the latest reply of its text.
        for (std::size_t back = 0; back < recentReplies_.size(); ++back) {
            const auto& [text, at] =
                recentReplies_[(newest_ + recentReplies_.size() - back) % recentReplies_.size()];
            if (!text.isEmpty() && QLatin1StringView(copy) == text) {
                delay = std::max(delay, now - at);
                break;
            }
        }
    }
    return delay >= 0 ? delay : otherwise;
}

bool RepeatWatch::mayBeLateCopy(const QString& text, int gapMs) const {
    if (!repeating_) {
        return false;
    }
    const qint64 window = qint64{lateCopyWindowMs(gapMs)} * 1'000'000;
    const qint64 now = clock_.nsecsElapsed();
    return std::any_of(recentReplies_.cbegin(), recentReplies_.cend(), [&](const auto& recent) {
        return !recent.first.isEmpty() && now - recent.second <= window && recent.first == text;
    });
}

int RepeatWatch::lateCopyWindowMs(int gapMs) const {
    return static_cast<int>((2 * copyDelayNs_ + kLateCopySpareNs + 999'999) / 1'000'000) + gapMs;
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
