#include "link/replyspells.h"

namespace serial::spells {
namespace {

// A spell for the rest of a reply that had hardly begun when the first ended (the PLC's scan came
// before it) pays for its timer from this many characters on, and this long.
constexpr qint64 kShortestRestCharacters = 6;
constexpr qint64 kShortestRestUs = 1000;
// From this rate on (a character in this time or less) a character is worth less than the
// wake-ups it costs to listen for the end of a reply: at some 150 replies a second the reader
// would be woken for each of the last characters, and the port set up again for the rest. The
// rest spell then lasts to the end of the reply, which is taken in one piece, up to a character
// after it ended.
constexpr qint64 kWholeReplyCharacterNs = 300'000; // 38400 baud
constexpr qint64 kShortestWholeRestCharacters = 2;

} // namespace

qint64 characterNs(const LineSettings& s) {
    const int stop = s.stopBits == QSerialPort::OneStop ? 1 : 2;
    const int parity = s.parity == QSerialPort::NoParity ? 0 : 1;
    const int bits = 1 + int(s.dataBits) + parity + stop;
    return s.baudRate > 0 ? qint64(bits) * 1'000'000'000 / s.baudRate : 0;
}

qint64 firstSpellUs(qint64 characterNs, qint64 written, qint64 reply) {
    return (written + reply - kListenAheadCharacters) * (characterNs / 1000);
}

std::optional<qint64> restSpellUs(qint64 characterNs, qint64 reply, qint64 there,
                                  qint64 thereAtLastLook) {
    // The line time counts no scan, so at a fast rate the reply may hardly have begun: what is
    // still to come cannot be in before its own line time. Sleep through it again rather than be
    // woken at each character, for as long as the reply has not begun (the scan goes on) or has
    // grown since the last look. At a fast rate the spell lasts what the rest takes if the next
    // character is only starting, the longest it can take: a reply that keeps to the line's time
    // is then there whole, for one wake-up. At a slower one it ends a few characters early, and
    // the end of the reply is heard as it comes. Once what came stops growing, it is all that
    // comes for now (an error reply is shorter than the normal one): listen at once.
    const bool whole = characterNs <= kWholeReplyCharacterNs;
    const qint64 rest = reply - there - (whole ? 0 : kListenAheadCharacters);
    const bool coming = there == 0 || there > thereAtLastLook;
    const bool pays =
        whole ? rest >= kShortestWholeRestCharacters
              : rest >= kShortestRestCharacters && rest * (characterNs / 1000) >= kShortestRestUs;
    if (!coming || !pays) {
        return std::nullopt;
    }
    return (rest * characterNs + 999) / 1000;
}

} // namespace serial::spells
