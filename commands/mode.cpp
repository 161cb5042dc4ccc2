/*
 * Wraps the mode command with its RUN or PROG label; unlike the sibling commands, it refuses
 * nothing.
 */
#include "commands/commands.h"

namespace commands {

Outcome switchMode(bool run, int station) {
    Outcome o;
    o.request = exchange::Request{exchange::RequestKind::Mode, protocol::setMode(run, station),
                                  run ? QStringLiteral("RUN") : QStringLiteral("PROG")};
    return o;
}

} // namespace commands
