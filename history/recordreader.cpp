#include "history/recordreader.h"

#include "numtext/valuetext.h"

#include "history/record.h"
#include "history/recordformats.h"

#include <QFile>
#include <QTimeZone>

#include <cerrno>
#include <limits>

namespace history {

namespace {

constexpr int kContactCells = 16 + 16 + 8;
constexpr int kFixedCells = 2 + protocol::kFixedRegisters + kContactCells; // time, mode, ...
constexpr qint64 kChunk = 1 << 20;

// The header's fixed part, without its line end.
QByteArray fixedHeader() {
    return Record::header({}).chopped(2);
}

int digit(char c) {
    return c >= '0' && c <= '9' ? c - '0' : -1;
}

// n decimal digits at text[at]; -1 if any is no digit.
int digits(QByteArrayView text, qsizetype at, int n) {
    int v = 0;
    for (int i = 0; i < n; ++i) {
        const int d = digit(text[at + i]);
        if (d < 0) {
            return -1;
        }
        v = v * 10 + d;
    }
    return v;
}

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar.
qint64 daysFromCivil(int y, int m, int d) {
    y -= m <= 2 ? 1 : 0;
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return qint64(era) * 146097 + doe - 719468;
}

// "2026-12-24T08:30:01.123+08:00" (Record::timeText) as ms since the epoch.
std::optional<qint64> parseTime(QByteArrayView t) {
    if (t.size() != 29 || t[4] != '-' || t[7] != '-' || t[10] != 'T' || t[13] != ':' ||
        t[16] != ':' || t[19] != '.' || (t[23] != '+' && t[23] != '-') || t[26] != ':') {
        return std::nullopt;
    }
    const int y = digits(t, 0, 4), mo = digits(t, 5, 2), d = digits(t, 8, 2);
    const int h = digits(t, 11, 2), mi = digits(t, 14, 2), s = digits(t, 17, 2);
    const int ms = digits(t, 20, 3), oh = digits(t, 24, 2), om = digits(t, 27, 2);
    if (y < 0 || mo < 1 || mo > 12 || d < 1 || d > 31 || h < 0 || h > 23 || mi < 0 || mi > 59 ||
        s < 0 || s > 60 || ms < 0 || oh < 0 || oh > 23 || om < 0 || om > 59) {
        return std::nullopt;
    }
    const qint64 offsetMin = (t[23] == '-' ? -1 : 1) * (oh * 60 + om);
    const qint64 local = ((daysFromCivil(y, mo, d) * 24 + h) * 60 + mi) * 60 + s;
    return (local - offsetMin * 60) * 1000 + ms;
}

// A decimal integer as the record writes one: an optional minus, no leading zeros.
std::optional<qint64> parseInteger(QByteArrayView c) {
    const bool negative = !c.isEmpty() && c[0] == '-';
    const QByteArrayView body = negative ? c.sliced(1) : c;
    if (body.isEmpty() || body.size() > 10 || (body.size() > 1 && body[0] == '0')) {
        return std::nullopt;
    }
    qint64 v = 0;
    for (const char ch : body) {
        const int d = digit(ch);
        if (d < 0) {
            return std::nullopt;
        }
        v = v * 10 + d;
    }
    return negative ? -v : v;
}

std::optional<qint64> parseHex4(QByteArrayView c) {
    if (c.size() != 4) {
        return std::nullopt;
    }
    qint64 v = 0;
    for (const char ch : c) {
        const int d = ch >= '0' && ch <= '9'   ? ch - '0'
                      : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                               : -1;
        if (d < 0) {
            return std::nullopt;
        }
        v = v * 16 + d;
    }
    return v;
}

// A watched cell in its column's format, as commands::watchedValueText writes it. The header
// names a column without its format (DT300, not DT300:d32): one whose cells tell no other format
// (history/recordformats.h) reads as a whole decimal number of up to 32 bits.
std::optional<qint64> parseWatched(commands::WatchFormat format, QByteArrayView c) {
    switch (format) {
    case commands::WatchFormat::Hex16:
        return parseHex4(c);
    case commands::WatchFormat::Signed16: // what a column named alone reads as: any pair's value
        if (const auto v = parseInteger(c); v && *v >= std::numeric_limits<qint32>::min() &&
                                            *v <= std::numeric_limits<quint32>::max()) {
            return v;
        }
        return std::nullopt;
    case commands::WatchFormat::Unsigned16:
        if (const auto v = parseInteger(c); v && *v >= 0 && *v <= 65535) {
            return v;
        }
        return std::nullopt;
    case commands::WatchFormat::Signed32:
        if (const auto v = parseInteger(c); v && *v >= std::numeric_limits<qint32>::min() &&
                                            *v <= std::numeric_limits<qint32>::max()) {
            return v;
        }
        return std::nullopt;
    case commands::WatchFormat::Binary16:
    case commands::WatchFormat::Bcd16:
    case commands::WatchFormat::Unsigned32:
    case commands::WatchFormat::Hex32:
    case commands::WatchFormat::Float32:
    case commands::WatchFormat::Bit:
        return numtext::encodeReading(format, QString::fromLatin1(c)).reading;
    }
    return std::nullopt;
}

// A row's cells into the sample; false when it is no row of a record with these columns.
bool parseRow(QByteArrayView line, const commands::WatchList& watched, CycleSample& s) {
    const qsizetype want = kFixedCells + qsizetype(watched.size());
    QByteArrayView cells[kFixedCells + commands::kMaxWatchedRegisters];
    qsizetype n = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= line.size(); ++i) {
        if (i == line.size() || line[i] == ',') {
            if (n == want) {
                return false;
            }
            cells[n++] = line.sliced(start, i - start);
            start = i + 1;
        }
    }
    if (n != want) {
        return false;
    }
    const std::optional<qint64> t = parseTime(cells[0]);
    if (!t) {
        return false;
    }
    s.time = QDateTime::fromMSecsSinceEpoch(*t, Qt::UTC);
    if (cells[1].isEmpty()) {
        s.run.reset();
    } else if (cells[1] == "RUN" || cells[1] == "PROG") {
        s.run = cells[1] == "RUN";
    } else {
        return false;
    }
    // A poll's cells are all empty (not answered) or all read.
    const auto allEmpty = [&](int first, int count) {
        for (int i = first; i < first + count; ++i) {
            if (!cells[i].isEmpty()) {
                return false;
            }
        }
        return true;
    };
    constexpr int kDt = 2;
    if (allEmpty(kDt, protocol::kFixedRegisters)) {
        s.dt.reset();
    } else {
        std::array<qint16, protocol::kFixedRegisters> dt{};
        for (int i = 0; i < protocol::kFixedRegisters; ++i) {
            const auto v = parseInteger(cells[kDt + i]); // DT0-DT4: signed 16-bit, always
            if (!v || *v < -32768 || *v > 32767) {
                return false;
            }
            dt[std::size_t(i)] = qint16(*v);
        }
        s.dt = dt;
    }
    // A contact poll's cells into its word; false when one is no 0 or 1.
    const auto bits = [&](int first, int count, std::optional<quint16>& word) {
        word.reset();
        if (allEmpty(first, count)) {
            return true;
        }
        quint16 w = 0;
        for (int i = 0; i < count; ++i) {
            const QByteArrayView c = cells[first + i];
            if (c != "0" && c != "1") {
                return false;
            }
            w = quint16(w | ((c[0] - '0') << i));
        }
        word = w;
        return true;
    };
    const int xAt = kDt + protocol::kFixedRegisters;
    std::optional<quint16> r;
    if (!bits(xAt, 16, s.x) || !bits(xAt + 16, 16, s.y) || !bits(xAt + 32, 8, r)) {
        return false;
    }
    s.r = r ? std::optional<quint8>(quint8(*r)) : std::nullopt;
    s.watched.resize(watched.size());
    for (std::size_t i = 0; i < watched.size(); ++i) {
        const QByteArrayView c = cells[kFixedCells + qsizetype(i)];
        if (c.isEmpty()) {
            s.watched[i].reset();
        } else if (const auto v = parseWatched(watched[i].format, c)) {
            s.watched[i] = v;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<commands::WatchList> recordColumns(QByteArrayView header) {
    static const QByteArray fixed = fixedHeader();
    if (!header.startsWith(fixed)) {
        return std::nullopt;
    }
    const QByteArrayView rest = header.sliced(fixed.size());
    if (rest.isEmpty()) {
        return commands::WatchList{};
    }
    if (rest[0] != ',') {
        return std::nullopt;
    }
    // Each column is one entry of a watch list, as Record::header names it.
    commands::WatchList list;
    for (const QByteArrayView name : QByteArrayView(rest.sliced(1)).toByteArray().split(',')) {
        const commands::WatchParse p = commands::parseWatchList(QString::fromLatin1(name));
        if (!p.list || p.list->size() != 1 ||
            Record::header({p.list->front()}).chopped(2) != fixed + ',' + name.toByteArray()) {
            return std::nullopt;
        }
        list.push_back(p.list->front());
    }
    // The list as a whole must be one: no register twice, none of the fixed ones.
    if (!commands::parseWatchList(commands::watchListText(list)).list ||
        qsizetype(list.size()) > commands::kMaxWatchedRegisters) {
        return std::nullopt;
    }
    return list;
}

namespace {

enum class Lines { Done, Stopped, ReadFailed };

// Each whole line of the file, without its LF, to `take` until it returns false; what follows the
// last LF is left in `rest`. Read in chunks, so that a day's record is never held whole.
template <typename Take> Lines readLines(QFile& file, Take&& take, QByteArray& rest) {
    QByteArray buffer;
    qsizetype at = 0; // where the next line starts in buffer
    for (;;) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty()) {
            rest = buffer.sliced(at);
            return file.error() != QFileDevice::NoError ? Lines::ReadFailed : Lines::Done;
        }
        buffer = buffer.sliced(at) + chunk;
        at = 0;
        for (qsizetype end; (end = buffer.indexOf('\n', at)) >= 0; at = end + 1) {
            if (!take(QByteArrayView(buffer).sliced(at, end - at))) {
                return Lines::Stopped;
            }
        }
    }
}

// The columns with the formats their cells tell: a first pass over the file, which the second
// then reads in them. Rows too broken to split are left to the second pass to name.
std::optional<commands::WatchList> columnsInTheirFormats(const QString& path,
                                                         const commands::WatchList& hints) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    std::optional<ColumnFormats> formats;
    commands::WatchList columns;
    const auto take = [&](QByteArrayView line) {
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (!formats) {
            const auto named = recordColumns(line);
            if (!named) {
                return false;
            }
            columns = *named;
            formats.emplace(columns, hints);
            return true;
        }
        qsizetype cell = 0;
        qsizetype start = 0;
        for (qsizetype i = 0; i <= line.size(); ++i) {
            if (i == line.size() || line[i] == ',') {
                if (cell >= kFixedCells) {
                    formats->see(std::size_t(cell - kFixedCells), line.sliced(start, i - start));
                }
                ++cell;
                start = i + 1;
            }
        }
        return true;
    };
    QByteArray rest;
    if (readLines(file, take, rest) == Lines::Stopped || !formats) {
        return std::nullopt;
    }
    return formats->formats();
}

} // namespace

RecordRead readRecord(const QString& path, TrendModel& model, const commands::WatchList& hints) {
    RecordRead result;
    const std::optional<commands::WatchList> inFormats = columnsInTheirFormats(path, hints);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.failure = {RecordReadFailureKind::OpenFailed, 0, errno};
        return result;
    }
    qint64 lineNumber = 0;
    bool headerRead = false;
    CycleSample sample;
    const auto fail = [&](RecordReadFailureKind kind) { result.failure = {kind, lineNumber, 0}; };
    const auto takeLine = [&](QByteArrayView line) {
        ++lineNumber;
        if (line.endsWith('\r')) {
            line.chop(1);
        }
        if (!headerRead) {
            headerRead = true;
            const auto columns = recordColumns(line);
            if (!columns) {
                fail(RecordReadFailureKind::NotARecord);
                return false;
            }
            result.watched =
                inFormats && inFormats->size() == columns->size() ? *inFormats : *columns;
            model.setWatchList(result.watched);
            return true;
        }
        if (!parseRow(line, result.watched, sample)) {
            fail(RecordReadFailureKind::BrokenRow);
            return false;
        }
        model.addSample(sample);
        ++result.rows;
        return true;
    };
    QByteArray rest;
    switch (readLines(file, takeLine, rest)) {
    case Lines::Stopped:
        return result;
    case Lines::ReadFailed:
        result.failure = {RecordReadFailureKind::OpenFailed, lineNumber + 1, EIO};
        return result;
    case Lines::Done:
        break;
    }
    if (!headerRead) {
        // No line end at all: a header alone, or no record.
        if (!takeLine(rest)) {
            return result;
        }
    } else if (!rest.isEmpty()) {
        result.cutRowSkipped = true; // every row is written whole with its line end
    }
    return result;
}

} // namespace history
