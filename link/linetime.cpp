/*
 * Turns the time since a write began into a count of characters, in integer arithmetic that rounds
 * down. The possible answer length is worked out first, and whatever was read beyond it counts as
 * too early.
 */
#include "link/linetime.h"

#include <algorithm>

namespace linklayer {

qint64 frameHeardNs(qint64 characterNs, qint64 frameCharacters) {
    return frameCharacters * characterNs * (100 - kClockTolerancePercent) / 100;
}

qint64 answerCharactersPossible(qint64 characterNs, qint64 frameCharacters, qint64 sinceWriteNs) {
    if (characterNs <= 0) {
        return 0;
    }
    // Line characters in the time, at the fastest clock allowed, less those of the frame itself.
    const qint64 lineCharacters =
        sinceWriteNs * (100 + kClockTolerancePercent) / (100 * characterNs);
    // With 1 ms characters, a frame of 8 and 10 ms gone, 10 - 8 + 2 leaves 4 possible; 6 read
    // means 2 came early.
    return std::max<qint64>(0, lineCharacters - frameCharacters + kLookSlackCharacters);
}

qint64 charactersBeforeAnswer(qint64 characterNs, qint64 frameCharacters, qint64 sinceWriteNs,
                              qint64 read) {
    if (characterNs <= 0 || read <= 0) {
        return 0;
    }
    return std::max<qint64>(
        0, read - answerCharactersPossible(characterNs, frameCharacters, sinceWriteNs));
}

} // namespace linklayer
