#pragma once
// Telling the awaited reply in what the line delivered, and the PLC's error replies.

#include "protocol/commands.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace protocol {

struct Reply {
    QString text;                 // the whole reply, check code and CR included
    std::optional<int> errorCode; // set for an error reply ("%01!" + two digits)
};

// The reply in a received text, if the text answers the command that is outstanding, whose reply
// echoes `code` and is `length` characters long: it starts "%01" then "$" + the echoed code, or
// "!" (an error reply); it ends with a correct check code (or "**", no check) and a CR at the
// positions that the awaited length gives. Characters after that length are not part of the
// reply. Anything else is no reply at all.
std::optional<Reply> acceptReply(QStringView received, QStringView code, int length);

// The meaning of one of the PLC's error codes, in the window's language; empty for a code the
// protocol does not list.
QString errorMeaning(int code);

} // namespace protocol
