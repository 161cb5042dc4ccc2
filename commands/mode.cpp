#include "commands/commands.h"

namespace commands {

Outcome switchMode(bool run) {
    Outcome o;
    o.request = protocol::Request{protocol::RequestKind::Mode, protocol::setMode(run),
                                  run ? QStringLiteral("RUN") : QStringLiteral("PROG")};
    return o;
}

} // namespace commands
