#pragma once
// Private to the watch list's files: where an entry lies among the words its frames read.

#include "commands/watchlist.h"

#include <optional>

namespace commands::detail {

// X, Y, R and L: a contact is a bit of a word, numbered word * 16 + bit.
bool hasBitField(WatchArea area);
// The word area that reads an entry's words: its own, or the contact words of X/Y/R/L; none for
// T and C, read only as points.
std::optional<WatchArea> wordAreaOf(const WatchEntry& e);
// The word an entry reads first, and last, in its word area.
int firstWord(const WatchEntry& e);
int lastWord(const WatchEntry& e);

} // namespace commands::detail
