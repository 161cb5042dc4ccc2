#include "commands/commands.h"

#include "numtext/numtext.h"

namespace commands {
namespace {

// A contact address the frame carries as typed: up to three decimal digits and one hex digit.
// Anything longer would be cut to another contact, anything else the PLC would refuse unseen.
bool isContactAddress(QStringView text) {
    if (text.isEmpty() || text.size() > protocol::kContactAddressLength) {
        return false;
    }
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (!numtext::isDecimalDigit(text[i])) {
            return false;
        }
    }
    return numtext::isHexDigit(text.back());
}

exchange::RequestKind kindOf(ContactAction action) {
    switch (action) {
    case ContactAction::Set:
        return exchange::RequestKind::SetContact;
    case ContactAction::Reset:
        return exchange::RequestKind::ResetContact;
    case ContactAction::Query:
        return exchange::RequestKind::QueryContact;
    }
    return exchange::RequestKind::QueryContact;
}

} // namespace

Outcome contactCommand(ContactAction action, QStringView contactType, QStringView typed,
                       int station) {
    Outcome o;
    const QString address = numtext::asciiForms(typed);
    if (!isContactAddress(address)) {
        o.refusal = Refusal{RefusalKind::NoAddress, Field::ContactAddress};
        return o;
    }
    if (contactType != u"X" && contactType != u"Y" && contactType != u"R") {
        return o;
    }
    const QString contact =
        contactType.toString() +
        (QStringLiteral("0000") + address.toUpper()).right(protocol::kContactAddressLength);
    const protocol::Message message =
        action == ContactAction::Query
            ? protocol::readContacts({contact}, station)
            : protocol::writeContact(contact, action == ContactAction::Set, station);
    o.request = exchange::Request{kindOf(action), message, contact};
    return o;
}

} // namespace commands
