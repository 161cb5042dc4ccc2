/*
 * Works out which format the cells of each recorded column were written in. The constructor pairs
 * columns with hints of the same name but another format, see() folds each cell into running flags
 * for its column, and formats() turns those flags into a watch list. A hint that fits every cell
 * seen wins over a guess from the cells' shape; a column without evidence keeps its format.
 */
#include "history/recordformats.h"

#include "numtext/valuetext.h"

namespace history {

namespace {

// The entry with another format, if its area takes that format.
std::optional<commands::WatchEntry> withFormat(commands::WatchEntry entry,
                                               commands::WatchFormat format) {
    entry.format = format;
    // Writing the entry as text and parsing it back lets the watch list's own parser decide: a
    // format it rejects or changes gives nullopt.
    const commands::WatchParse p = commands::parseWatchList(commands::watchListText({entry}));
    if (!p.list || p.list->size() != 1 || p.list->front() != entry) {
        return std::nullopt;
    }
    return entry;
}

bool isHexLetter(char c) {
    return c >= 'A' && c <= 'F';
}

} // namespace

ColumnFormats::ColumnFormats(const commands::WatchList& columns, const commands::WatchList& hints)
    : columns_(columns), hints_(columns.size()), seen_(columns.size()) {
    for (std::size_t k = 0; k < columns.size(); ++k) {
        for (const commands::WatchEntry& hint : hints) {
            if (!hint.isContact() && hint.name() == columns[k].name() &&
                hint.format != columns[k].format) {
                hints_[k] = hint;
            }
        }
    }
}

void ColumnFormats::see(std::size_t k, QByteArrayView cell) {
    if (k >= seen_.size() || cell.isEmpty() || columns_[k].isContact()) {
        return;
    }
    Seen& s = seen_[k];
    s.any = true;
    // Negative means no cell yet, 0 means mixed widths. "00FF" then "1A" gives 4, then 0, and it
    // stays 0 because empty cells never get here.
    s.width = s.width < 0 || s.width == cell.size() ? cell.size() : 0;
    s.minus = s.minus || cell.startsWith('-');
    s.leadingZero = s.leadingZero || (cell.size() > 1 && cell[0] == '0');
    bool binary = cell.size() == 16;
    for (const char c : cell) {
        s.hexLetter = s.hexLetter || isHexLetter(c);
        // Lowercase e, n and i occur in exponents, nan and inf; hex letters count only in
        // uppercase, so the two don't clash.
        s.floatMark = s.floatMark || c == '.' || c == 'e' || c == 'n' || c == 'i';
        binary = binary && (c == '0' || c == '1');
    }
    s.allBinary16 = s.allBinary16 && binary;
    if (hints_[k] && s.hintFits) {
        s.hintFits = numtext::encodeReading(hints_[k]->format, QString::fromLatin1(cell))
                         .reading.has_value();
    }
}

commands::WatchList ColumnFormats::formats() const {
    using commands::WatchFormat;
    commands::WatchList out = columns_;
    for (std::size_t k = 0; k < out.size(); ++k) {
        const Seen& s = seen_[k];
        if (!s.any) {
            continue;
        }
        if (hints_[k] && s.hintFits) {
            out[k] = *hints_[k];
            continue;
        }
        std::optional<WatchFormat> told;
        if (s.floatMark && !s.hexLetter) {
            told = WatchFormat::Float32;
        } else if (s.allBinary16) {
            // Cells "1234" and "00FF" give Hex16: both are four wide and one has letters. "1234"
            // alone could be decimal, so it tells nothing.
            told = WatchFormat::Binary16;
        } else if (!s.minus && !s.floatMark && (s.hexLetter || s.leadingZero) &&
                   (s.width == 4 || s.width == 8)) {
            told = s.width == 4 ? WatchFormat::Hex16 : WatchFormat::Hex32;
        }
        if (told) {
            if (const auto entry = withFormat(out[k], *told)) {
                out[k] = *entry;
            }
        }
    }
    return out;
}

} // namespace history
