#pragma once
// A value typed for a watched entry (the monitor table's write cell), in the entry's own format,
// turned into the request that writes it, or refused: a value that does not fit the format is
// never turned into another one, and nothing is sent for it.

#include "commands/commands.h"
#include "commands/watchlist.h"

#include <QStringView>

namespace commands {

// The typed text read in the entry's format (numtext::encodeReading: a whole number within the
// format's range, its hex or binary digits, BCD digits, a float; "1"/"0" for a contact, which is
// then set or reset), and the write of its area (commands::writeCommand).
Outcome writeWatched(const WatchEntry& entry, QStringView typed, int station = 1);

} // namespace commands
