/*
 * Turns a poll reply into display values by cutting fixed character positions out of its text.
 * DecodePoll picks a decoder by step, and each decoder fills only the fields its poll has, leaving
 * the others at their defaults.
 */
#include "exchange/polldecode.h"

#include "numtext/numtext.h"

#include <cmath>

namespace exchange {
namespace {

// Characters `from` (counted from 1) onwards, at most n of them.
QStringView chars(QStringView text, qsizetype from, qsizetype n) {
    return text.mid(from - 1, n);
}

PollDisplay decodeRegisters(QStringView reply) {
    PollDisplay d;
    const QStringView data = chars(reply, 7, 20);
    d.text6 = data.toString();
    for (int i = 0; i < 5; ++i) {
        const QStringView group = data.mid(4 * i, 4);
        // The low byte comes first in the reply, so the pairs are swapped before conversion:
        // "0100" becomes "0001", which is 1.
        const QString highFirst = group.mid(2, 2).toString() + group.mid(0, 2).toString();
        d.dtValues.append(numtext::DecimalText(numtext::SignedHexValue(highFirst)));
    }
    return d;
}

PollDisplay decodeRelays(QStringView reply) {
    PollDisplay d;
    const QStringView data = chars(reply, 7, 8);
    d.text6 = data.toString();
    for (int i = 0; i < 8; ++i) {
        d.lamps.append(data.mid(i, 1) == u"1");
    }
    return d;
}

PollDisplay decodeWord(QStringView reply) {
    PollDisplay d;
    const QStringView data = chars(reply, 7, 4);
    const auto first = static_cast<qint16>(numtext::SignedHexValue(data.mid(0, 2)));
    const auto second = static_cast<qint16>(numtext::SignedHexValue(data.mid(2, 2)));
    // The second byte is the high half. With it in front, lamp i is character 15 - i, so data
    // "0100" lights lamp 0 alone.
    const QString bits = ByteToBits(second) + ByteToBits(first);
    d.text6 = bits;
    for (int i = 0; i < 16; ++i) {
        d.lamps.append(bits[15 - i] == u'1');
    }
    return d;
}

PollDisplay decodeStatus(QStringView reply) {
    PollDisplay d;
    const QStringView digit = chars(reply, 14, 1);
    d.text6 = digit.toString();
    const double whole = numtext::RoundHalfEven(numtext::ReadNumber(digit));
    // Odd means RUN. fmod keeps the sign of its dividend, so fabs makes a negative odd value count
    // too.
    d.run = std::fabs(std::fmod(whole, 2.0)) == 1.0;
    return d;
}

} // namespace

QString ByteToBits(qint16 v) {
    QString bits(8, u'0');
    for (int i = 0; i < 8; ++i) {
        if (v & (1 << (7 - i))) {
            bits[i] = u'1';
        }
    }
    return bits;
}

PollDisplay DecodePoll(int step, QStringView reply) {
    PollDisplay d;
    switch (step) {
    case 0:
        d = decodeRegisters(reply);
        break;
    case 1:
        d = decodeRelays(reply);
        break;
    case 2:
    case 3:
        d = decodeWord(reply);
        break;
    default:
        d = decodeStatus(reply);
        break;
    }
    // Set after the switch, because the decoder's result replaces the whole of d.
    d.step = step;
    return d;
}

} // namespace exchange
