#pragma once
// What the time of a line says about the characters read after a frame: the one rule that tells
// an answer from what came before the peer could have heard the frame whole (a converter's copy
// of an earlier reply, a reply to an earlier frame, noise). Pure, so that it has a table test.

#include <QtGlobal>

namespace linklayer {

// A peer's clock may run this many percent fast: the rule leaves it that much room.
inline constexpr qint64 kClockTolerancePercent = 3;
// A look at the line may come this many characters' time early (a timer wakes a little early, a
// character is counted once it is whole): the rule leaves that much room too.
inline constexpr qint64 kLookSlackCharacters = 2;

// How long after its write began a frame of `frameCharacters` can have been heard whole, the
// peer's clock running fast by the tolerance.
qint64 frameHeardNs(qint64 characterNs, qint64 frameCharacters);

// How many characters of an answer can have arrived `sinceWriteNs` after the write of a frame of
// `frameCharacters` began: the peer starts only once it has heard the frame whole.
qint64 answerCharactersPossible(qint64 characterNs, qint64 frameCharacters, qint64 sinceWriteNs);

// Of `read` characters read (in order) by `sinceWriteNs` after the write began, how many, counted
// from the first, came before any answer to the frame could have begun. They belong to no reply
// to it. 0 where the rate is not known (characterNs 0).
qint64 charactersBeforeAnswer(qint64 characterNs, qint64 frameCharacters, qint64 sinceWriteNs,
                              qint64 read);

} // namespace linklayer
