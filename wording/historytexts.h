#pragma once
// The words of the watch list's refusals and of the record's failures, for a box in the window
// or a line on stderr (the command line): one sentence of what failed and what to do.

#include "commands/watchlist.h"
#include "history/record.h"
#include "history/recordreader.h"

#include <QCoreApplication>
#include <QString>

namespace wording {

class HistoryTexts {
    Q_DECLARE_TR_FUNCTIONS(HistoryTexts)
public:
    static QString watchRefusal(const commands::WatchRefusal& refusal);
    // The same in English, for a line on stderr: "'DT5-DT2' runs from high to low".
    static QString watchRefusalLine(const commands::WatchRefusal& refusal);
    // A value typed for a watched entry that its format cannot hold: nothing was sent.
    static QString valueRefused(const commands::WatchEntry& entry, const QString& typed);
    // What a value of the format is, for the box and the write cell's tooltip.
    static QString formatTakes(commands::WatchFormat format);
    // Opening the record at path failed.
    static QString recordNotOpened(const QString& path, const history::RecordFailure& failure);
    // The same in English, for a line on stderr (the command line's record).
    static QString recordFailureLine(const QString& path, const history::RecordFailure& failure);
    // Writing to the record at path failed; it has stopped.
    static QString recordStopped(const QString& path, const history::RecordFailure& failure);

    // Reading the record at path back failed: nothing of it is shown.
    static QString recordNotRead(const QString& path, const history::RecordReadFailure& failure);
    // The same in English, for a line on stderr (the command line's --open).
    static QString recordReadFailureLine(const QString& path,
                                         const history::RecordReadFailure& failure);

private:
    static QString cause(const history::RecordFailure& failure);
};

} // namespace wording
