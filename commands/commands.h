#pragma once
// The operator commands as pure functions: the window passes in what its text boxes and option
// buttons hold at the moment of the click (or of the reply) and applies what comes back. Nothing
// here touches a widget, the port or the exchange record.

#include <QString>
#include <QStringView>
#include <optional>

namespace commands {

enum class Field { Text1, Text2, Text3 };

// A message box instead of a request; focus names the box that gets the focus, if any.
struct Refusal {
    QString message;
    std::optional<Field> focus;
};

// What goes into the request slot: the kind and the command text (no check code, no CR).
struct Request {
    QString kind;
    QString text;
};

struct Built {
    std::optional<Request> request;        // set when the command goes into the request slot
    std::optional<Refusal> refusal;        // set when a message box is shown instead
    std::optional<QString> contactAddress; // written into the exchange record when set
    std::optional<QString> dtWriteHead;    // written into the exchange record when set, also on a
                                           // write whose value is refused
};

enum class ContactAction { Set, Reset, Query };

// Command1 (run = true) and Command2 (run = false).
Built ModeCommand(bool run);

// Command8 (Set), Command7 (Reset) and Command9 (Query). contactType is "X", "Y" or "R"; with
// any other type (the window never holds one) a valid address builds no request.
Built ContactCommand(ContactAction action, QStringView contactType, QStringView text3);

// Command5 (0). sixteenBit: Option3 is selected.
Built ReadRegister(QStringView text1, bool sixteenBit);

// Command5 (1). sixteenBit: Option3 is selected; decimal: Option1 is selected.
Built WriteRegister(QStringView text1, QStringView text2, bool sixteenBit, bool decimal);

// ShowReadValue: the text for Text2 from the whole reply to a read, by the width and number
// system selected when the reply arrives. Any reply is accepted; malformed data shows whatever
// its leading hex digits give.
QString ReadValueText(QStringView reply, bool sixteenBit, bool hex);

// ShowContactState: true for on ("1" as the seventh character), false for another digit,
// nullopt (leave Shape8 as it is) for anything else.
std::optional<bool> ContactState(QStringView reply);

inline const QString AddressMessage = QStringLiteral("请输入元件地址！");
inline const QString RangeMessage = QStringLiteral("数值超限！");

} // namespace commands
