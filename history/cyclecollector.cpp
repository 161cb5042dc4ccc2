/*
 * Turns poll results into one sample per cycle. poll(), frame() and unanswered() share one step
 * numbering: each closes the running cycle if its step is not beyond lastStep_, stores what
 * arrived, and lets handled() close the cycle at the final step. Every close goes through
 * finish(), where a refusal noted by refuseFrame() takes effect, so frame indices hold for a whole
 * cycle.
 */
#include "history/cyclecollector.h"

#include <algorithm>

namespace history {

void CycleCollector::setWatchList(const commands::WatchList& list) {
    list_ = list;
    // Cleared before plan(), which reads both lists; words_ is sized after it, with one slot per
    // planned frame.
    alone_.clear();
    refused_.clear();
    replan_ = false;
    plan();
    current_ = {};
    words_.assign(frames_.size(), std::nullopt);
    lastStep_ = -1;
}

bool CycleCollector::isRefused(const commands::WatchEntry& entry) const {
    return std::find(refused_.begin(), refused_.end(), entry) != refused_.end();
}

void CycleCollector::plan() {
    ++plans_;
    commands::WatchList merged;
    for (const commands::WatchEntry& e : list_) {
        const bool single = std::find(alone_.begin(), alone_.end(), e) != alone_.end();
        if (!single && !isRefused(e)) {
            merged.push_back(e);
        }
    }
    frames_ = commands::planFrames(merged);
    for (const commands::WatchEntry& e : alone_) {
        if (!isRefused(e)) {
            frames_.push_back(commands::singleFrame(e));
        }
    }
    // Puts the single frames, appended last, in order among the merged ones. The position is the
    // index frame() and refuseFrame() take, and words_ runs parallel to it.
    std::sort(frames_.begin(), frames_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
}

QStringList CycleCollector::refuseFrame(int index, int errorCode) {
    QStringList names;
    if (index < 0 || index >= static_cast<int>(frames_.size()) ||
        !commands::refusalNamesRegisters(errorCode)) {
        return names;
    }
    const commands::WatchFrame& f = frames_[static_cast<std::size_t>(index)];
    commands::WatchList inside;
    for (const commands::WatchEntry& e : list_) {
        if (f.holds(e) && !isRefused(e)) {
            inside.push_back(e);
        }
    }
    // A frame reads from its first entry to its last: with one entry, that entry was refused.
    if (inside.size() == 1) {
        refused_.push_back(inside.front());
        names.append(inside.front().name());
    } else {
        // If a frame holding DT10 and DT12 is refused, both get a frame each from the next cycle
        // on; if DT12 is then refused by itself, it moves to refused_ and its name is returned.
        for (const commands::WatchEntry& e : inside) {
            if (std::find(alone_.begin(), alone_.end(), e) == alone_.end()) {
                alone_.push_back(e);
            }
        }
    }
    // frames_ stays unchanged until finish(), since this cycle's indices and words_ still refer to
    // it.
    replan_ = true;
    return names;
}

CycleSample CycleCollector::finish(const QDateTime& now) {
    CycleSample done = std::move(current_);
    done.time = now;
    // Must come before plan(): the words belong to the frames they were read with.
    done.watched = commands::watchedValues(list_, frames_, words_);
    if (replan_) {
        replan_ = false;
        plan();
    }
    // A moved-from optional still holds a value, so without this reset an unanswered poll would
    // show the previous cycle's reading.
    current_ = {};
    words_.assign(frames_.size(), std::nullopt);
    lastStep_ = -1;
    return done;
}

std::optional<CycleSample> CycleCollector::poll(const protocol::PollDisplay& d,
                                                const QDateTime& now) {
    // A step that comes round again ends the cycle before it, whatever it missed.
    // The fixed polls are the cycle's first rows, in their order.
    const int step = static_cast<int>(d.poll);
    std::optional<CycleSample> before;
    // With lastStep_ at 3, step 0 closes the old cycle first; otherwise the switch would store the
    // new reading in the old sample.
    if (step <= lastStep_) {
        before = finish(now);
    }
    switch (d.poll) {
    case protocol::FixedPoll::Registers:
        current_.dt = d.dt;
        break;
    case protocol::FixedPoll::Relays:
        current_.r = static_cast<quint8>(d.bits);
        break;
    case protocol::FixedPoll::Inputs:
        current_.x = d.bits;
        break;
    case protocol::FixedPoll::Outputs:
        current_.y = d.bits;
        break;
    case protocol::FixedPoll::Status:
        current_.run = d.run;
        break;
    }
    std::optional<CycleSample> done = handled(step, now);
    return before ? before : done;
}

std::optional<CycleSample>
CycleCollector::frame(int index, const std::optional<QList<quint16>>& words, const QDateTime& now) {
    if (index < 0 || index >= static_cast<int>(frames_.size())) {
        return std::nullopt;
    }
    std::optional<CycleSample> before;
    if (protocol::kFixedPolls + index <= lastStep_) {
        before = finish(now);
    }
    words_[static_cast<std::size_t>(index)] = words;
    std::optional<CycleSample> done = handled(protocol::kFixedPolls + index, now);
    return before ? before : done;
}

std::optional<CycleSample> CycleCollector::unanswered(int step, const QDateTime& now) {
    std::optional<CycleSample> before;
    if (step <= lastStep_) {
        before = finish(now);
    }
    std::optional<CycleSample> done = handled(step, now);
    return before ? before : done;
}

std::optional<CycleSample> CycleCollector::handled(int step, const QDateTime& now) {
    lastStep_ = step;
    // With two frames steps() is 7, so step 6 completes the cycle, even if steps before it were
    // skipped.
    if (step >= steps() - 1) {
        return finish(now);
    }
    return std::nullopt;
}

} // namespace history
