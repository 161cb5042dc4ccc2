#pragma once
// How long a reader may sleep through a reply instead of being woken at each character of it:
// the quiet spells of the serial device, and of the TCP device behind a peer that keeps to the
// line's time. Pure arithmetic on the line's character time; the devices keep the state.

#include "link/serialdevice.h"

#include <QtGlobal>
#include <optional>

namespace serial::spells {

// Characters of a reply still to come when listening starts again after a frame: enough to
// cover a timer that fires late by a millisecond or so.
inline constexpr int kListenAheadCharacters = 2;
// A quiet spell shorter than this saves less than its timer costs.
inline constexpr qint64 kShortestQuietUs = 2000;

// Nanoseconds one character takes on the line at these settings (0 at no rate).
qint64 characterNs(const LineSettings& settings);

// The first spell after a frame of `written` characters whose reply is `reply` characters long:
// until all but the last few of it could be there if the peer answered at once.
qint64 firstSpellUs(qint64 characterNs, qint64 written, qint64 reply);

// A look, after the first spell, finds `there` characters of a `reply` in, `thereAtLastLook`
// at the look before (0 at the first look): how long to sleep on, or nothing to listen now.
std::optional<qint64> restSpellUs(qint64 characterNs, qint64 reply, qint64 there,
                                  qint64 thereAtLastLook);

} // namespace serial::spells
