/*
 * Turns the data field of a reply into values to show. decodePoll picks a decoder by the poll
 * answered, and each decoder fills a fresh PollDisplay. The other readers take one value or
 * contact, or a list of `count` items that comes back whole or not at all. The functions defined
 * here keep no state and compare neither station, mark nor check code, so that must be settled
 * before a reply gets here.
 */
#include "protocol/decode.h"

#include "numtext/numtext.h"
#include "protocol/frame.h"
#include "protocol/status.h"

#include <cmath>

namespace protocol {
namespace {

// The status reply's operation-mode byte is data characters 6 and 7; its low digit tells RUN.
constexpr qsizetype kModeDigitAt = kDataAt + 7;

// mid() clamps at the end of the text, so a short reply gives a short or empty view instead of a
// fault. A negative n takes the whole rest.
QStringView dataField(QStringView reply, qsizetype n) {
    return reply.mid(kDataAt, n);
}

// Four hex digits least significant byte first, as a signed 16-bit value.
qint32 wordValue(QStringView group) {
    // The low byte travels first, so the pairs swap: "0A00" becomes "000A", which is 10.
    const QString highFirst = group.mid(2, 2).toString() + group.mid(0, 2).toString();
    return numtext::signedHexValue(highFirst);
}

PollDisplay decodeRegisters(QStringView reply) {
    PollDisplay d;
    // Five registers of four digits each make the 20 characters.
    const QStringView data = dataField(reply, 20);
    d.replyData = data.toString();
    for (int i = 0; i < kFixedRegisters; ++i) {
        const qint32 value = wordValue(data.mid(4 * i, 4));
        d.dt[static_cast<std::size_t>(i)] = static_cast<qint16>(value);
        d.dtValues.append(numtext::decimalText(value));
    }
    return d;
}

PollDisplay decodeRelays(QStringView reply) {
    PollDisplay d;
    const QStringView data = dataField(reply, 8);
    d.replyData = data.toString();
    for (int i = 0; i < 8; ++i) {
        // A missing character compares unequal to "1", so a short reply still gives eight lamps,
        // the absent ones off. The first character is bit 0: "10100000" lights lamps 0 and 2 and
        // gives bits = 5.
        d.lamps.append(data.mid(i, 1) == u"1");
        if (d.lamps.back()) {
            d.bits = static_cast<quint16>(d.bits | (1u << i));
        }
    }
    return d;
}

PollDisplay decodeWord(QStringView reply) {
    PollDisplay d;
    const QStringView data = dataField(reply, 4);
    // Only the low eight bits of each half reach byteToBits, so the sign does not matter. With
    // "1F80", low is 0x1F and high is 0x80, and the text becomes "1000000000011111".
    const auto low = static_cast<qint16>(numtext::signedHexValue(data.mid(0, 2)));
    const auto high = static_cast<qint16>(numtext::signedHexValue(data.mid(2, 2)));
    const QString bits = byteToBits(high) + byteToBits(low);
    d.replyData = bits;
    for (int i = 0; i < 16; ++i) {
        // The text has its highest bit first, so bit i stands at 15 - i.
        d.lamps.append(bits[15 - i] == u'1');
        if (d.lamps.back()) {
            d.bits = static_cast<quint16>(d.bits | (1u << i));
        }
    }
    return d;
}

PollDisplay decodeMode(QStringView reply) {
    PollDisplay d;
    const QStringView digit = reply.mid(kModeDigitAt, 1);
    d.replyData = digit.toString();
    const double whole = numtext::roundHalfEven(numtext::readNumber(digit));
    // An odd digit means RUN. fabs() is there because fmod() keeps the sign of its first operand.
    d.run = std::fabs(std::fmod(whole, 2.0)) == 1.0;
    return d;
}

} // namespace

QString byteToBits(qint16 v) {
    QString bits(8, u'0');
    for (int i = 0; i < 8; ++i) {
        if (v & (1 << (7 - i))) {
            bits[i] = u'1';
        }
    }
    return bits;
}

PollDisplay decodePoll(FixedPoll poll, QStringView reply) {
    PollDisplay d;
    switch (poll) {
    case FixedPoll::Registers:
        d = decodeRegisters(reply);
        break;
    case FixedPoll::Relays:
        d = decodeRelays(reply);
        break;
    case FixedPoll::Inputs:
    case FixedPoll::Outputs:
        d = decodeWord(reply);
        break;
    case FixedPoll::Status:
        d = decodeMode(reply);
        // Without a decodable status both fields stay 0, while the RUN lamp found by decodeMode
        // stands.
        if (const auto status = decodeStatus(reply)) {
            d.errorFlags = status->errorFlags;
            d.selfDiagnostic = status->selfDiagnostic;
        }
        break;
    }
    // Set last, because the assignments above replace d whole, including its poll.
    d.poll = poll;
    return d;
}

QString readValueText(QStringView reply, bool sixteenBit, bool hex) {
    const QStringView data = dataField(reply, sixteenBit ? 4 : 8);
    QString digits;
    // Walks the pairs from last to first to put the high byte in front: "78563412" becomes
    // "12345678". With five characters it starts at 2 and leaves the fifth for the step below;
    // with none it starts at -2 and does not run.
    for (qsizetype pair = data.size() / 2 * 2 - 2; pair >= 0; pair -= 2) {
        digits += data.sliced(pair, 2);
    }
    if (data.size() % 2 != 0) {
        digits.prepend(data.last(1)); // a field cut short by one keeps its odd digit in front
    }
    const qint32 value = numtext::signedHexValue(digits);
    if (!hex) {
        return numtext::decimalText(value);
    }
    const QString text = numtext::hexText(value).value_or(QString());
    return sixteenBit ? text.right(4) : text;
}

std::optional<bool> contactState(QStringView reply) {
    if (reply.size() <= kDataAt) {
        return std::nullopt;
    }
    const char16_t state = reply[kDataAt].unicode();
    if (state == u'1') {
        return true;
    }
    if (state >= u'0' && state <= u'9') {
        return false;
    }
    return std::nullopt;
}

std::optional<QList<quint16>> registerWords(QStringView reply, int count) {
    const QStringView data = dataField(reply, 4 * qsizetype(count));
    // A negative count makes dataField return the whole rest, so it is refused by itself. A count
    // of 0 skips the digit test and gives an empty list.
    if (count < 0 || data.size() != 4 * qsizetype(count) ||
        (count > 0 && !numtext::isHexText(data))) {
        return std::nullopt;
    }
    QList<quint16> words;
    words.reserve(count);
    for (int i = 0; i < count; ++i) {
        // The cast keeps the bit pattern: "FFFF" is stored as 65535.
        words.append(static_cast<quint16>(wordValue(data.mid(4 * i, 4))));
    }
    return words;
}

std::optional<QList<quint16>> contactBits(QStringView reply, int count) {
    const QStringView data = dataField(reply, qsizetype(count));
    if (count < 0 || data.size() != qsizetype(count)) {
        return std::nullopt;
    }
    QList<quint16> bits;
    bits.reserve(count);
    for (QChar c : data) {
        // Stricter than contactState: a digit such as "2" voids the whole list instead of counting
        // as off.
        if (c != u'0' && c != u'1') {
            return std::nullopt;
        }
        bits.append(c == u'1' ? 1 : 0);
    }
    return bits;
}

} // namespace protocol
