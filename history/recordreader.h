#pragma once
// A record read back (history/record.h writes it): its header's own columns, and its rows
// streamed into a trend model, whose bounded form keeps a day of rows as it keeps a day of
// cycles. A last row cut short by a writer that was killed (no line end) is skipped; any other
// row that is not one the record writes, or a file that is not a record, fails with the line that
// shows it, and the model it was read into is not to be shown.

#include "commands/watchlist.h"
#include "history/trendmodel.h"

#include <QString>

namespace history {

enum class RecordReadFailureKind {
    None,
    OpenFailed, // the file cannot be opened or read (systemError says why)
    NotARecord, // its first line is no record's header
    BrokenRow,  // a row that is not one a record holds
};

struct RecordReadFailure {
    RecordReadFailureKind kind = RecordReadFailureKind::None;
    qint64 line = 0;     // the line (from 1) that shows it
    int systemError = 0; // errno, for OpenFailed
    explicit operator bool() const { return kind != RecordReadFailureKind::None; }
};

struct RecordRead {
    commands::WatchList watched; // the file's watched columns, in its order, in their formats
    qint64 rows = 0;             // rows read into the model
    bool cutRowSkipped = false;  // the last line had no line end and was left out
    RecordReadFailure failure;
};

// Reads the record at path into model, which should be fresh: its watch list becomes the file's,
// each column in the format its cells tell (history/recordformats.h), or that of the entry of the
// same name in `hints` (the list watched now) where they cannot tell.
RecordRead readRecord(const QString& path, TrendModel& model,
                      const commands::WatchList& hints = {});

// The watched columns a header line (without its line end) names after the fixed ones; nullopt
// when it is no record's header.
std::optional<commands::WatchList> recordColumns(QByteArrayView header);

} // namespace history
