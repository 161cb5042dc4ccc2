#pragma once
// The operator's entries turned into requests, or refused. The window passes in what its text
// boxes and option buttons hold at the moment of the click and applies what comes back. Nothing
// here touches a widget, the port or the exchange.

#include "exchange/request.h"
#include "protocol/builders.h"

#include <QString>
#include <QStringView>
#include <optional>

namespace commands {

// The entry a refusal puts the focus on.
enum class Field { RegisterAddress, RegisterValue, ContactAddress };

// Why an entry is refused; the window words it.
enum class RefusalKind {
    NoAddress,    // no address, or one the field cannot carry
    OutOfRange,   // a value outside the width chosen
    InvalidValue, // not a number of the number system chosen
};

// A message box instead of a request.
struct Refusal {
    RefusalKind kind;
    std::optional<Field> focus;
};

struct Outcome {
    std::optional<exchange::Request> request; // set when the command goes into the request slot
    std::optional<Refusal> refusal;           // set when a message box is shown instead
};

enum class ContactAction { Set, Reset, Query };

// Each request goes to `station` (1..99).

// The PLC to RUN (run) or to PROG.
Outcome switchMode(bool run, int station = 1);

// Set, reset or query one contact. contactType is "X", "Y" or "R"; with any other type (the
// window never holds one) a valid address builds no request.
Outcome contactCommand(ContactAction action, QStringView contactType, QStringView address,
                       int station = 1);

// Read one register (16 bits) or a pair (32 bits) at the address typed.
Outcome readRegister(QStringView address, bool sixteenBit, int station = 1);

// Write the value typed, in decimal or hexadecimal, to one register or a pair.
Outcome writeRegister(QStringView address, QStringView value, bool sixteenBit, bool decimal,
                      int station = 1);

} // namespace commands
