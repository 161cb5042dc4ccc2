#pragma once
// What one run of the exchange watches and keeps: the watch list, the cycle gathered from the
// polls, and the record. This object is their one owner. The windows (or a program with no
// window) change them only through it and follow its signals, so that no view keeps a copy of its
// own to compare against, and there is one way to start and stop a record.
//
// Qt Core only. Times come from the caller, so that a test can give them.

#include "commands/watchlist.h"
#include "history/cyclecollector.h"
#include "history/cyclesample.h"
#include "history/record.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

namespace history {

// Why a record ended that the operator did not stop.
enum class RecordEnd {
    WriteFailed,      // a row could not be written (the failure says how)
    WatchListChanged, // its header names the old list
};

class Session : public QObject {
    Q_OBJECT
public:
    explicit Session(QObject* parent = nullptr);
    ~Session() override;

    // The watch list of the cycles that follow. A different list drops the cycle under way and
    // ends a record under way (recordEnded, then recordingChanged), then says watchListChanged.
    // The same list again changes nothing and says nothing.
    void setWatchList(const commands::WatchList& list);
    const commands::WatchList& watchList() const { return cycle_.watchList(); }
    // The frames read after the fixed polls; framesChanged says when they change.
    const std::vector<commands::WatchFrame>& frames() const { return cycle_.frames(); }
    // Their messages, for the scheduler's cycle.
    std::vector<protocol::Message> frameMessages() const;
    const CycleCollector& cycle() const { return cycle_; }

    // What the exchange reports, as the collector takes it. A cycle they complete is written to
    // the record and said by cycleCompleted.
    void poll(const protocol::PollDisplay& display, const QDateTime& now);
    void frame(int index, const std::optional<QList<quint16>>& words, const QDateTime& now);
    void unanswered(int step, const QDateTime& now);
    // The PLC refused watched frame `index`: the entries it refuses for good are said once by
    // entriesRefused; the frames change from the next cycle on (framesChanged then).
    void refuseFrame(int index, int errorCode);

    // Starts the record at path for the list watched (a record under way is stopped first, and
    // nothing is said of it but recordingChanged). Nothing on failure: the caller words it.
    RecordFailure startRecord(const QString& path);
    // A record opened elsewhere (the command line's), for the list watched.
    void takeRecord(std::unique_ptr<Record> record);
    void stopRecord();
    const Record* record() const { return record_.get(); }
    QString recordPath() const { return record_ ? record_->path() : QString(); }

signals:
    void watchListChanged(const commands::WatchList& list);
    void framesChanged();
    void entriesRefused(const QStringList& names);
    void cycleCompleted(const history::CycleSample& sample);
    // The record now written, or none (empty).
    void recordingChanged(const QString& path);
    // A record ended that the operator did not stop; failure is set for WriteFailed.
    void recordEnded(const QString& path, history::RecordEnd why,
                     const history::RecordFailure& failure);

private:
    void completed(const std::optional<CycleSample>& sample);
    void endRecord(RecordEnd why, const RecordFailure& failure);

    CycleCollector cycle_;
    std::unique_ptr<Record> record_;
    int plans_ = 0; // the collector's plans() when framesChanged was last said
};

} // namespace history
