#pragma once

#include <QString>

namespace exchange {

// The variables that carry the exchange with the PLC. The request slot is requestPending,
// requestKind and sendText.
struct ExchangeState {
    bool requestPending = false; // an operator request waits to be sent, or waits for its reply
    QString requestKind;         // one of exchange::kinds
    bool pollPending = false;    // a poll was sent and its reply is awaited
    qint16 pollStep = 0;         // 0..4: the poll that the next poll frame carries
    QString sendText;            // command text to send; after a send, the whole frame
    QString contactType;         // "X", "Y" or "R"
    QString dtWriteHead;         // "%01#WDD" + first + last address of the last register write
    QString contactAddress;      // four-character address of the last contact command
    bool portMissing = false;    // the chosen port is not open
};

} // namespace exchange
