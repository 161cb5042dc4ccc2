#include "protocol/builders.h"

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

Command command(QStringView code, QStringView subcode, QStringView data, int replyCharacters,
                ReplyData replyData, int station) {
    station = validStation(station); // as stationField() writes it
    return {commandText(QString(code.toString() + subcode.toString()), data, station),
            code.toString(), kBareReplyLength + replyCharacters,
            replyCharacters > 0 ? replyData : ReplyData::None, station};
}

} // namespace

QString contactAddress(QChar type, int number) {
    if (type == u'T' || type == u'C') {
        return type + digits(number, 4);
    }
    return type + digits(number / 16, 3) + QString::number(number % 16, 16).toUpper();
}

Command readRegisters(int first, int last, int station) {
    return readData(kDataRegisters, first, last, station);
}

Command writeRegisters(int first, int last, QStringView h, int station) {
    return writeData(kDataRegisters, first, last, h, station);
}

Command readData(QChar area, int first, int last, int station) {
    return command(u"RD", QString(area), digits(first, 5) + digits(last, 5), 4 * (last - first + 1),
                   ReplyData::Hex, station);
}

Command writeData(QChar area, int first, int last, QStringView h, int station) {
    return command(u"WD", QString(area), digits(first, 5) + digits(last, 5) + lowByteFirst(h), 0,
                   ReplyData::None, station);
}

Command readSetValues(int first, int last, int station) {
    return command(u"RS", {}, digits(first, 4) + digits(last, 4), 4 * (last - first + 1),
                   ReplyData::Hex, station);
}

Command readElapsedValues(int first, int last, int station) {
    return command(u"RK", {}, digits(first, 4) + digits(last, 4), 4 * (last - first + 1),
                   ReplyData::Hex, station);
}

Command writeSetValues(int first, int last, QStringView h, int station) {
    return command(u"WS", {}, digits(first, 4) + digits(last, 4) + lowByteFirst(h), 0,
                   ReplyData::None, station);
}

Command writeElapsedValues(int first, int last, QStringView h, int station) {
    return command(u"WK", {}, digits(first, 4) + digits(last, 4) + lowByteFirst(h), 0,
                   ReplyData::None, station);
}

Command writeContactWords(QChar type, int first, int last, QStringView h, int station) {
    return command(u"WC", u"C", type + digits(first, 4) + digits(last, 4) + lowByteFirst(h), 0,
                   ReplyData::None, station);
}

int exchangeCharacters(const Command& c) {
    return static_cast<int>(c.text.size() + kCheckLength + 1) + c.replyLength;
}

Command readContacts(const QStringList& contacts, int station) {
    return command(u"RC", u"P", QString::number(contacts.size()) + contacts.join(QString()),
                   static_cast<int>(contacts.size()), ReplyData::Digits, station);
}

Command readContactWords(QChar type, int first, int last, int station) {
    return command(u"RC", u"C", type + digits(first, 4) + digits(last, 4), 4 * (last - first + 1),
                   ReplyData::Hex, station);
}

Command writeContact(QStringView contact, bool on, int station) {
    return command(u"WC", u"S", contact.toString() + (on ? u'1' : u'0'), 0, ReplyData::None,
                   station);
}

Command setMode(bool run, int station) {
    return command(u"RM", run ? u"R" : u"P", {}, 0, ReplyData::None, station);
}

Command readStatus(int station) {
    return command(u"RT", {}, {}, 16, ReplyData::Hex, station);
}

const std::array<Command, kFixedPolls>& polls(int station) {
    using Cycle = std::array<Command, kFixedPolls>;
    // Built once for every station: the scheduler asks for a poll at each tick.
    static const std::array<Cycle, kLastStation + 1> cycles = [] {
        std::array<Cycle, kLastStation + 1> all;
        for (int s = kFirstStation; s <= kLastStation; ++s) {
            all[static_cast<size_t>(s)] = Cycle{
                readRegisters(0, 4, s),
                readContacts({QStringLiteral("R0000"), QStringLiteral("R0001"),
                              QStringLiteral("R0002"), QStringLiteral("R0003"),
                              QStringLiteral("R0004"), QStringLiteral("R0005"),
                              QStringLiteral("R0006"), QStringLiteral("R0007")},
                             s),
                readContactWords(u'X', 0, 0, s),
                readContactWords(u'Y', 0, 0, s),
                readStatus(s),
            };
        }
        return all;
    }();
    return cycles[static_cast<size_t>(validStation(station))];
}

} // namespace protocol
