#pragma once
// A value typed for a watched entry (the monitor table's write cell), in the entry's own format,
// turned into the request that writes it, or refused: a value that does not fit the format is
// never turned into another one, and nothing is sent for it.

#include "commands/commands.h"
#include "commands/watchlist.h"

#include <QStringView>

namespace commands {

// Signed16: a whole number -32768..32767; Unsigned16: 0..65535; Hex16: 1-4 hex digits;
// Signed32: a whole number of the signed 32-bit range, to the pair (low word first). Blanks
// around the value and full-width forms are read as typed elsewhere.
Outcome writeWatched(const WatchEntry& entry, QStringView typed, int station = 1);

} // namespace commands
