/*
 * Builds command texts without taking a station, each with the code, length and kind of data its
 * normal reply should have. The public builders lay out address and data fields and pass the
 * reply's data length to command(), which does the assembling. polls() strings several of them
 * into one fixed monitoring cycle.
 */
#include "protocol/commands.h"

#include "protocol/frame.h"

namespace protocol {
namespace {

QString digits(int value, int width) {
    return QStringLiteral("%1").arg(value, width, 10, QChar(u'0'));
}

// The digit pairs in reverse order: least significant byte first.
QString lowByteFirst(QStringView h) {
    QString out;
    out.reserve(h.size());
    for (qsizetype i = h.size() - 2; i >= 0; i -= 2) {
        out += h.sliced(i, 2);
    }
    return out;
}

// The expected code leaves out the subcode: a register read sends RDD but waits for RD. A reply
// without data characters is marked None whatever kind was passed.
Command command(QStringView code, QStringView subcode, QStringView data, int replyCharacters,
                ReplyData replyData) {
    return {commandText(QString(code.toString() + subcode.toString()), data), code.toString(),
            kBareReplyLength + replyCharacters, replyCharacters > 0 ? replyData : ReplyData::None};
}

} // namespace

// Both ends count: registers 0 to 4 are five, so 20 reply characters are expected.
Command readRegisters(int first, int last) {
    return command(u"RD", u"D", digits(first, 5) + digits(last, 5), 4 * (last - first + 1),
                   ReplyData::Hex);
}

Command writeRegisters(int first, int last, QStringView h) {
    return command(u"WD", u"D", digits(first, 5) + digits(last, 5) + lowByteFirst(h), 0,
                   ReplyData::None);
}

// The count goes in front without padding, so eight contacts start with 8, and each one adds a
// single reply character.
Command readContacts(const QStringList& contacts) {
    return command(u"RC", u"P", QString::number(contacts.size()) + contacts.join(QString()),
                   static_cast<int>(contacts.size()), ReplyData::Digits);
}

Command readContactWords(QChar type, int first, int last) {
    return command(u"RC", u"C", type + digits(first, 4) + digits(last, 4), 4 * (last - first + 1),
                   ReplyData::Hex);
}

Command writeContact(QStringView contact, bool on) {
    return command(u"WC", u"S", contact.toString() + (on ? u'1' : u'0'), 0, ReplyData::None);
}

Command setMode(bool run) {
    return command(u"RM", run ? u"R" : u"P", {}, 0, ReplyData::None);
}

Command readStatus() {
    return command(u"RT", {}, {}, 16, ReplyData::Hex);
}

// Built on the first call and then shared by reference; a command's position in the array is its
// poll step.
const std::array<Command, kPollSteps>& polls() {
    static const std::array<Command, kPollSteps> cycle{
        readRegisters(0, 4),
        readContacts({QStringLiteral("R0000"), QStringLiteral("R0001"), QStringLiteral("R0002"),
                      QStringLiteral("R0003"), QStringLiteral("R0004"), QStringLiteral("R0005"),
                      QStringLiteral("R0006"), QStringLiteral("R0007")}),
        readContactWords(u'X', 0, 0),
        readContactWords(u'Y', 0, 0),
        readStatus(),
    };
    return cycle;
}

} // namespace protocol
