#pragma once
// A lower bound on the characters a cycle's watched frames cost (commands::planCost), whatever
// plan reads the list: for measuring how close the plan comes to the fewest the frame rules allow
// (the benchmark prints both; a test holds the plan within 5 % of it).

#include "commands/watchlist.h"

namespace commands {

// Each word area's watched words at 4 characters, one frame's fixed cost for its first word and,
// between two watched words, the cheaper of reading the gap through or a frame of its own (the
// 24-word limit can only raise it); each X/Y/R/L contact whose word no watched word covers, and
// which lies outside the span of its area's watched words, at least 4 (its word read, or an RCP
// point of 8.5: 6 and an eighth of a frame); T and C contacts as few full RCP frames as hold
// them. Contacts inside a span are counted at nothing.
int planLowerBound(const WatchList& list);

} // namespace commands
