#pragma once
// An operator request: what the operator asked for and the frame that carries it. The commands
// layer builds it from the operator's entries, the scheduler sends it and routes its reply by its
// kind, the window words it.

#include "protocol/builders.h"

#include <QString>

namespace exchange {

// What the operator asked for; the window words it, the exchange routes its reply by it.
enum class RequestKind {
    ReadRegister,
    WriteRegister,
    QueryContact,
    SetContact,
    ResetContact,
    Mode,
    // The PLC's status (RT) or its scan time, read for a view of the PLC: changes nothing, and
    // its outcome is the view's to show.
    ReadStatus
};

struct Request {
    RequestKind kind = RequestKind::Mode;
    protocol::Message message;
    QString subject; // what it acts on, as the operator reads it: "DT100", "X0001", "RUN"
    // Who placed it: 0 for the window's or fp0ctl's own commands; another placer (the plant
    // network's bridge) numbers its own, so that it knows its reply or failure when it comes.
    quint64 ticket = 0;
};

} // namespace exchange
