#include "protocol/builders.h"

#include "protocol/frame.h"

namespace protocol {
namespace {

// The width is a minimum: 7 in five digits gives 00007, but a wider value is not cut and would
// shift the fields after it.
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

Message message(QStringView code, QStringView subcode, QStringView data, int replyCharacters,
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

Message readRegisters(int first, int last, int station) {
    return readData(kDataRegisters, first, last, station);
}

Message writeRegisters(int first, int last, QStringView h, int station) {
    return writeData(kDataRegisters, first, last, h, station);
}

Message readData(QChar area, int first, int last, int station) {
    return message(u"RD", QString(area), digits(first, 5) + digits(last, 5), 4 * (last - first + 1),
                   ReplyData::Hex, station);
}

Message writeData(QChar area, int first, int last, QStringView h, int station) {
    return message(u"WD", QString(area), digits(first, 5) + digits(last, 5) + lowByteFirst(h), 0,
                   ReplyData::None, station);
}

Message readSetValues(int first, int last, int station) {
    return message(u"RS", {}, digits(first, 4) + digits(last, 4), 4 * (last - first + 1),
                   ReplyData::Hex, station);
}

Message readElapsedValues(int first, int last, int station) {
    return message(u"RK", {}, digits(first, 4) + digits(last, 4), 4 * (last - first + 1),
                   ReplyData::Hex, station);
}

Message writeSetValues(int first, int last, QStringView h, int station) {
    return message(u"WS", {}, digits(first, 4) + digits(last, 4) + lowByteFirst(h), 0,
                   ReplyData::None, station);
}

Message writeElapsedValues(int first, int last, QStringView h, int station) {
    return message(u"WK", {}, digits(first, 4) + digits(last, 4) + lowByteFirst(h), 0,
                   ReplyData::None, station);
}

Message writeContactWords(QChar type, int first, int last, QStringView h, int station) {
    return message(u"WC", u"C", type + digits(first, 4) + digits(last, 4) + lowByteFirst(h), 0,
                   ReplyData::None, station);
}

Message atStation(Message m, int station) {
    m.station = validStation(station);
    m.text.replace(kStationAt, kStationLength, stationField(m.station));
    return m;
}

int exchangeCharacters(const Message& c) {
    return static_cast<int>(c.text.size() + kCheckLength + 1) + c.replyLength;
}

Message readContacts(const QStringList& contacts, int station) {
    return message(u"RC", u"P", QString::number(contacts.size()) + contacts.join(QString()),
                   static_cast<int>(contacts.size()), ReplyData::Digits, station);
}

Message readContactWords(QChar type, int first, int last, int station) {
    return message(u"RC", u"C", type + digits(first, 4) + digits(last, 4), 4 * (last - first + 1),
                   ReplyData::Hex, station);
}

Message writeContact(QStringView contact, bool on, int station) {
    return message(u"WC", u"S", contact.toString() + (on ? u'1' : u'0'), 0, ReplyData::None,
                   station);
}

Message setMode(bool run, int station) {
    return message(u"RM", run ? u"R" : u"P", {}, 0, ReplyData::None, station);
}

Message readStatus(int station) {
    return message(u"RT", {}, {}, 16, ReplyData::Hex, station);
}

const std::array<Message, kFixedPolls>& polls(int station) {
    using Cycle = std::array<Message, kFixedPolls>;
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
