/*
 * Passes what the exchange reports to the cycle collector and sends a finished sample first to the
 * record, if one is under way, then out as cycleCompleted. The report methods meet in completed(),
 * which also announces frames changed by a refusal. A record that ends without the operator goes
 * through endRecord(), whose signals go out once record_ is already empty.
 */
#include "history/session.h"

namespace history {

Session::Session(QObject* parent) : QObject(parent), plans_(cycle_.plans()) {}

Session::~Session() = default;

void Session::setWatchList(const commands::WatchList& list) {
    if (list == cycle_.watchList()) {
        return;
    }
    cycle_.setWatchList(list);
    if (record_) {
        endRecord(RecordEnd::WatchListChanged, {});
    }
    // Taken over here so that completed() does not say framesChanged a second time for this
    // change.
    plans_ = cycle_.plans();
    emit framesChanged();
    emit watchListChanged(list);
}

std::vector<protocol::Message> Session::frameMessages() const {
    std::vector<protocol::Message> messages;
    messages.reserve(frames().size());
    for (const commands::WatchFrame& f : frames()) {
        messages.push_back(f.message);
    }
    return messages;
}

void Session::poll(const protocol::PollDisplay& display, const QDateTime& now) {
    completed(cycle_.poll(display, now));
}

void Session::frame(int index, const std::optional<QList<quint16>>& words, const QDateTime& now) {
    completed(cycle_.frame(index, words, now));
}

void Session::unanswered(int step, const QDateTime& now) {
    completed(cycle_.unanswered(step, now));
}

void Session::refuseFrame(int index, int errorCode) {
    const QStringList names = cycle_.refuseFrame(index, errorCode);
    if (!names.isEmpty()) {
        emit entriesRefused(names);
    }
}

void Session::completed(const std::optional<CycleSample>& sample) {
    if (!sample) {
        return;
    }
    if (cycle_.plans() != plans_) { // a refusal has changed the frames of the next cycle
        plans_ = cycle_.plans();
        emit framesChanged();
    }
    // A failed write ends the record but not the cycle: the sample still goes out below.
    if (record_ && !record_->append(*sample)) {
        endRecord(RecordEnd::WriteFailed, record_->failure());
    }
    emit cycleCompleted(*sample);
}

RecordFailure Session::startRecord(const QString& path) {
    // The old record is destroyed before the new one opens, even at the same path. If the open
    // fails, recordingChanged carries an empty path.
    record_.reset();
    Record::Opened opened = Record::open(path, cycle_.watchList());
    record_ = std::move(opened.record);
    emit recordingChanged(recordPath());
    return record_ ? RecordFailure{} : opened.failure;
}

void Session::takeRecord(std::unique_ptr<Record> record) {
    record_ = std::move(record);
    emit recordingChanged(recordPath());
}

void Session::stopRecord() {
    if (record_) {
        record_.reset();
        emit recordingChanged(QString());
    }
}

void Session::endRecord(RecordEnd why, const RecordFailure& failure) {
    // Copied before the reset destroys the record; both callers have checked that record_ is set.
    const QString path = record_->path();
    record_.reset();
    emit recordEnded(path, why, failure);
    emit recordingChanged(QString());
}

} // namespace history
