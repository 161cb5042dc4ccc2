#pragma once
// Gathers the polls of one cycle into a CycleSample: the five fixed polls as the window receives
// them (protocol::PollDisplay), then the watch list's frames. A sample is complete when the last
// step of the cycle has been handled, answered or not, or when a step comes round again (the
// scheduler starts the cycle over after a poll that went unanswered). What was not answered in
// that cycle stays empty. Pure: no widget, no clock of its own (the caller passes the time).

#include "commands/watchlist.h"
#include "history/cyclesample.h"
#include "protocol/decode.h"

#include <QDateTime>
#include <QStringList>
#include <optional>

namespace history {

class CycleCollector {
public:
    // The five fixed polls are steps 0-4; the watch list's frames follow as steps 5, 6, ...

    // The watch list of the cycles that follow; a cycle under way is dropped.
    void setWatchList(const commands::WatchList& list);
    const commands::WatchList& watchList() const { return list_; }
    const std::vector<commands::WatchFrame>& frames() const { return frames_; }
    // How often the frames have been planned: a change of it means frames() may have changed.
    int plans() const { return plans_; }
    int steps() const { return protocol::kFixedPolls + static_cast<int>(frames_.size()); }

    // A fixed poll answered. Returns the cycle it completes, if any.
    std::optional<CycleSample> poll(const protocol::PollDisplay& display, const QDateTime& now);
    // A watched frame (index into frames()) answered with its words, or nullopt: unreadable.
    std::optional<CycleSample> frame(int index, const std::optional<QList<quint16>>& words,
                                     const QDateTime& now);
    // A step that ended without its reply (where the scheduler says so).
    std::optional<CycleSample> unanswered(int step, const QDateTime& now);

    // The PLC refused watched frame `index` with errorCode; the step still ends through
    // unanswered(), so only this cycle's cells are empty. A code that says the registers are
    // wrong (commands::refusalNamesRegisters) changes the cycle from the next one on: a frame of
    // several entries is read as one frame per entry, and an entry refused on its own is left out
    // until the watch list changes. Any other code changes nothing: the frame is read again.
    // Returns the names of the entries refused for good by this refusal (to be reported once, and
    // marked).
    QStringList refuseFrame(int index, int errorCode);
    bool isRefused(const commands::WatchEntry& entry) const;

private:
    std::optional<CycleSample> handled(int step, const QDateTime& now);
    // The cycle so far as a sample, and a fresh one begun.
    CycleSample finish(const QDateTime& now);
    void plan();

    commands::WatchList list_;
    std::vector<commands::WatchFrame> frames_;
    CycleSample current_;
    commands::FrameWords words_;
    int lastStep_ = -1;           // the last step handled in the cycle under way
    commands::WatchList alone_;   // read one frame each: their merged frame was refused
    commands::WatchList refused_; // refused on their own: not read
    int plans_ = 0;
    bool replan_ = false; // a refusal changes the frames from the next cycle on
};

} // namespace history
