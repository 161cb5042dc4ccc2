#pragma once
// The record: one CSV row (RFC 4180, UTF-8, CRLF) per completed cycle, written as it goes.
//
//   time,mode,DT0,...,DT4,X0,...,XF,Y0,...,YF,R0,...,R7,<watched registers by name>
//
// Each row leaves in a single write() on a file opened with O_APPEND, so a crash or a SIGKILL
// costs at most the row under way; a thread of its own then syncs the file to the disk
// (fdatasync), so that power loss costs the last rows and the cycle never waits for the disk.
// A file that exists with the same header is continued, in the line ending its header has (CRLF,
// or LF where another tool rewrote it so), so that its lines never mix the two; with another
// header it is refused and left untouched. The first failure stops the record; the caller words
// it.

#include "commands/watchlist.h"
#include "history/cyclesample.h"

#include <QByteArray>
#include <QString>
#include <memory>

namespace history {

enum class RecordFailureKind {
    None,
    FolderMissing, // the path's folder does not exist
    NoPermission,  // not allowed to create or write the file
    IsAFolder,     // the path names a folder
    OtherHeader,   // the file exists with another header (nothing of it was touched)
    DiskFull,      // no space left (or the file size limit)
    OpenFailed,    // opening failed otherwise (systemError says how)
    WriteFailed,   // writing or syncing failed otherwise (systemError says how)
};

struct RecordFailure {
    RecordFailureKind kind = RecordFailureKind::None;
    int systemError = 0; // errno, where one applies
    explicit operator bool() const { return kind != RecordFailureKind::None; }
};

class Record {
public:
    enum class LineEnd { CrLf, Lf };

    struct Opened {
        std::unique_ptr<Record> record; // set when open
        RecordFailure failure;
    };

    // Opens (creating or continuing) the record at path for the watch list given.
    static Opened open(const QString& path, const commands::WatchList& watched);
    ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    // Writes the sample's row. False once a write has failed (failure() says why); the record is
    // stopped from then on and writes nothing more.
    bool append(const CycleSample& sample);

    const QString& path() const { return path_; }
    RecordFailure failure() const;
    qint64 rowsWritten() const { return rows_; }
    // CRLF, or LF for a file continued whose header ends in LF.
    LineEnd lineEnd() const { return lineEnd_; }

    // The header line and a sample's row, each with its CRLF (or LF).
    static QByteArray header(const commands::WatchList& watched);
    static QByteArray row(const CycleSample& sample, const commands::WatchList& watched,
                          LineEnd lineEnd = LineEnd::CrLf);
    // 2026-12-24T08:30:01.123+08:00: the time in its own zone, milliseconds and UTC offset.
    static QByteArray timeText(const QDateTime& time);

private:
    struct Syncer;
    Record(QString path, int fd, qint64 size, commands::WatchList watched, LineEnd lineEnd);
    void stop(RecordFailure failure);

    QString path_;
    int fd_ = -1;
    qint64 size_ = 0; // where the file ends after the last whole row
    commands::WatchList watched_;
    LineEnd lineEnd_ = LineEnd::CrLf;
    RecordFailure failure_;
    qint64 rows_ = 0;
    std::unique_ptr<Syncer> syncer_;
};

} // namespace history
