/*
 * Turns a cycle's CSV row into named texts and a JSON object. The constructor splits the record's
 * header into names_ and gives each column a kind in kinds_, from its position and, for watched
 * entries, their format. texts() splits a row the same way, and json() walks names, kinds and
 * texts by one shared index. The three lists must therefore stay in the record's column order,
 * with the time column taken off the front of both header and row.
 */
#include "bridge/values.h"

#include "history/record.h"

namespace bridge {

namespace {

QList<QByteArray> cellsOf(QByteArray line) {
    while (line.endsWith('\n') || line.endsWith('\r')) {
        line.chop(1);
    }
    // Empty cells are kept, so "a,,b" gives three and later columns do not shift; even an empty
    // line gives one cell, so taking off the first is valid.
    return line.split(',');
}

// Follows JSON's number grammar, which is narrower than most parsers': "-0.5" and "1e+5" pass,
// while "007", "+1", "1." and "nan" do not.
bool isJsonNumber(const QByteArray& t) {
    qsizetype i = 0;
    if (i < t.size() && t[i] == '-') {
        ++i;
    }
    const qsizetype intStart = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
        ++i;
    }
    const qsizetype intDigits = i - intStart;
    if (intDigits == 0 || (intDigits > 1 && t[intStart] == '0')) {
        return false;
    }
    if (i < t.size() && t[i] == '.') {
        const qsizetype from = ++i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            ++i;
        }
        if (i == from) {
            return false;
        }
    }
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        ++i;
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            ++i;
        }
        const qsizetype from = i;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
            ++i;
        }
        if (i == from) {
            return false;
        }
    }
    return i == t.size();
}

// Texts of the record are ASCII without quotes or backslashes; a name is letters and digits.
QByteArray quoted(const QByteArray& text) {
    return '"' + text + '"';
}

} // namespace

CycleValues::CycleValues(const commands::WatchList& watched) : watched_(watched) {
    names_ = cellsOf(history::Record::header(watched));
    names_.removeFirst(); // time
    // Each watched entry has one column, at the end of the header; with 40 names and 3 entries,
    // indices 37 to 39 are the watched ones.
    const qsizetype fixed = names_.size() - qsizetype(watched.size());
    for (qsizetype i = 0; i < names_.size(); ++i) {
        if (i == 0) {
            kinds_ << Kind::Text; // RUN or PROG
            continue;
        }
        if (i < fixed) {
            kinds_ << Kind::Number;
            continue;
        }
        // Each format must append exactly one kind: one without a case here would append none and
        // shift the kinds of all later columns.
        switch (watched[std::size_t(i - fixed)].format) {
        case numtext::ValueFormat::Hex16:
        case numtext::ValueFormat::Hex32:
        case numtext::ValueFormat::Binary16:
            kinds_ << Kind::Text;
            break;
        case numtext::ValueFormat::Bcd16:
            kinds_ << Kind::Digits;
            break;
        case numtext::ValueFormat::Signed16:
        case numtext::ValueFormat::Unsigned16:
        case numtext::ValueFormat::Signed32:
        case numtext::ValueFormat::Unsigned32:
        case numtext::ValueFormat::Float32:
        case numtext::ValueFormat::Bit:
            kinds_ << Kind::Number;
            break;
        }
    }
}

QList<QByteArray> CycleValues::texts(const history::CycleSample& sample, QByteArray& time) const {
    QList<QByteArray> cells = cellsOf(history::Record::row(sample, watched_));
    time = cells.takeFirst();
    return cells;
}

QByteArray CycleValues::json(const QByteArray& time, const QList<QByteArray>& texts) const {
    QByteArray out;
    out.reserve(32 + 12 * names_.size());
    out += "{\"time\":" + quoted(time);
    for (qsizetype i = 0; i < names_.size(); ++i) {
        out += ',' + quoted(names_[i]) + ':';
        // value() gives an empty text past the end, so a list shorter than names_ yields null for
        // the rest.
        const QByteArray& t = texts.value(i);
        if (t.isEmpty()) {
            out += "null";
            continue;
        }
        switch (kinds_[i]) {
        case Kind::Text:
            out += quoted(t);
            break;
        case Kind::Number:
            // A float's nan and infinities have no JSON number.
            out += isJsonNumber(t) ? t : quoted(t);
            break;
        case Kind::Digits: {
            // Four BCD digits are a decimal number; JSON writes it without leading zeros.
            qsizetype zeros = 0;
            // Stops before the last digit: "0042" becomes 42, and "0000" becomes 0 rather than
            // nothing.
            while (zeros + 1 < t.size() && t[zeros] == '0') {
                ++zeros;
            }
            out += t.sliced(zeros);
            break;
        }
        }
    }
    return out + '}';
}

} // namespace bridge
