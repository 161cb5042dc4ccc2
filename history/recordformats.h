#pragma once
// The formats of a record's watched columns. The header names a column as the entry was typed,
// less its format (DT200, not DT200:h), and each cell is written in that format; so the cells tell
// it: a float's point or nan, sixteen binary digits, hex digits or the leading zeros of a fixed
// width. Where the cells cannot tell (a hex word with no letter and no leading zero, a BCD word),
// the entry of the same name in the list the window watches now says it, if its format fits every
// cell; otherwise a column is a whole decimal number.

#include "commands/watchlist.h"

#include <QByteArrayView>
#include <vector>

namespace history {

class ColumnFormats {
public:
    // `columns` as the header names them; `hints`: the entries watched now.
    ColumnFormats(const commands::WatchList& columns, const commands::WatchList& hints);
    // The cell of column `k` in one row.
    void see(std::size_t k, QByteArrayView cell);
    // The columns with the formats their cells tell.
    commands::WatchList formats() const;

private:
    struct Seen {
        bool any = false;
        bool minus = false;
        bool floatMark = false; // '.', an exponent, nan or inf
        bool hexLetter = false;
        bool leadingZero = false;
        bool allBinary16 = true;
        qsizetype width = -1; // the one width of every cell; 0 when they differ
        bool hintFits = true;
    };
    commands::WatchList columns_;
    std::vector<std::optional<commands::WatchEntry>> hints_;
    std::vector<Seen> seen_;
};

} // namespace history
