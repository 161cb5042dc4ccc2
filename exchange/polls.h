#pragma once

#include <QString>
#include <array>
#include <optional>

namespace exchange {

struct Poll {
    QString text; // command text
    int replyLength;
};

// The five polls of the monitoring cycle, by poll step.
const std::array<Poll, 5>& Polls();

// Length of the normal reply to a request of this kind; none for an unknown kind.
std::optional<int> RequestReplyLength(const QString& kind, bool sixteenBit);

// The two-letter command code of a command text ("%01#RDD..." gives "RD").
QString CommandCode(const QString& commandText);

} // namespace exchange
