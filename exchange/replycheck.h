#pragma once

#include <QString>
#include <QStringView>
#include <optional>

namespace exchange {

// The reply in a received text, if the text answers the frame that is outstanding: it starts
// "%01" then "$" + the frame's command code, or "!" (an error reply); it ends with a correct
// check code (or "**", no check) and a CR at the positions that the awaited length gives.
// Characters after that length are not part of the reply. Anything else is no reply at all.
std::optional<QString> AcceptReply(QStringView received, QStringView commandCode,
                                   int expectedLength);

} // namespace exchange
