#include "commands/commands.h"

#include "exchange/kinds.h"

namespace commands {
namespace {

bool isDecimalDigit(QChar c) {
    return c.unicode() >= u'0' && c.unicode() <= u'9';
}

bool isHexDigit(QChar c) {
    const char16_t u = c.unicode();
    return isDecimalDigit(c) || (u >= u'A' && u <= u'F') || (u >= u'a' && u <= u'f');
}

// A contact address the frame carries as typed: up to three decimal digits and one hex digit.
// Anything longer would be cut to another contact, anything else the PLC would refuse unseen.
bool isContactAddress(QStringView text) {
    if (text.isEmpty() || text.size() > 4) {
        return false;
    }
    for (qsizetype i = 0; i + 1 < text.size(); ++i) {
        if (!isDecimalDigit(text[i])) {
            return false;
        }
    }
    return isHexDigit(text.back());
}

Built addressRefused() {
    Built b;
    b.refusal = Refusal{AddressMessage, Field::Text3};
    return b;
}

} // namespace

Built ModeCommand(bool run) {
    Built b;
    b.request =
        Request{exchange::kinds::Mode, run ? QStringLiteral("%01#RMR") : QStringLiteral("%01#RMP")};
    return b;
}

Built ContactCommand(ContactAction action, QStringView contactType, QStringView text3) {
    if (!isContactAddress(text3)) {
        return addressRefused();
    }
    if (contactType != u"X" && contactType != u"Y" && contactType != u"R") {
        return {};
    }
    const QString address = (QStringLiteral("0000") + text3.toString().toUpper()).right(4);
    const QString type = contactType.toString();

    Built b;
    b.contactAddress = address;
    switch (action) {
    case ContactAction::Query:
        b.request = Request{exchange::kinds::Query, QStringLiteral("%01#RCP1") + type + address};
        break;
    case ContactAction::Set:
        b.request =
            Request{exchange::kinds::Set, QStringLiteral("%01#WCS") + type + address + u'1'};
        break;
    case ContactAction::Reset:
        b.request =
            Request{exchange::kinds::Reset, QStringLiteral("%01#WCS") + type + address + u'0'};
        break;
    }
    return b;
}

std::optional<bool> ContactState(QStringView reply) {
    if (reply.size() < 7) {
        return std::nullopt;
    }
    const QChar state = reply[6];
    if (state == u'1') {
        return true;
    }
    if (isDecimalDigit(state)) {
        return false;
    }
    return std::nullopt;
}

} // namespace commands
