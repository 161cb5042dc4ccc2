#pragma once
// The entries of a single read or write from the command line, in the watch list's grammar
// ("DT100", "DT30:h", "DT200:d32"): each entry turned into the request that reads it or writes a
// value typed in its format, and the value of the reply as the record writes it. A new area or
// format of the grammar plugs in here, so that the command line needs no switch of its own.

#include "commands/commands.h"
#include "commands/watchlist.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

namespace commands {

struct EntryParse {
    std::vector<WatchEntry> entries; // a range gives one entry per value
    std::optional<WatchRefusal> refusal;
};

// The entries of one argument; DT0-DT4 are entries like any other here.
EntryParse parseEntries(QStringView text);

// The request that reads the entry.
Outcome readEntry(const WatchEntry& entry, int station = 1);

// The request that writes `value`, typed in the entry's format (numtext::encodeReading: a whole
// number within the format's range, its hex or binary digits, BCD digits, a float; "1"/"0" for a
// contact, which is then set or reset), with the write of its area (commands::writeCommand). A
// value the format cannot hold is refused and builds nothing: it is never turned into another.
Outcome writeEntry(const WatchEntry& entry, QStringView value, int station = 1);

// The entry's value in the reply to readEntry's request, as the record writes it; nothing for a
// reply whose data does not hold it.
std::optional<QString> entryValue(const WatchEntry& entry, QStringView reply);

} // namespace commands
