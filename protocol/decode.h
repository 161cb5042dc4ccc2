#pragma once
// Replies decoded into what the window shows. Pure: reply text in, values out. Fields are read at
// the offsets of frame.h; a field cut short by the end of the text reads as far as it goes.

#include "protocol/builders.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>
#include <optional>

namespace protocol {

struct PollDisplay {
    FixedPoll poll = FixedPoll::Registers; // the poll answered
    QString replyData;                     // for the reply data box
    // Registers: DT0..DT4, as values and in decimal.
    std::array<qint16, kFixedRegisters> dt{};
    QStringList dtValues;
    // Relays, Inputs, Outputs: R0..R7, X0..XF or Y0..YF, true = on, and as a word (bit n).
    QList<bool> lamps;
    quint16 bits = 0;
    bool run = false; // Status: RUN lamp lit (else PROG)
    // Status: the error flags (protocol::ErrorFlag bits) and the self-diagnostic code the RT
    // reply carries; 0 when it holds no whole status.
    int errorFlags = 0;
    int selfDiagnostic = 0;
};

// v (0..255) in base 2 with exactly eight digits, most significant first.
QString byteToBits(qint16 v);

// The display values of the reply to a fixed poll.
PollDisplay decodePoll(FixedPoll poll, QStringView reply);

// The value of a register read, for the value box, by the width and number system selected when
// the reply arrives. Malformed data shows whatever its leading hex digits give.
QString readValueText(QStringView reply, bool sixteenBit, bool hex);

// The contact of a query: true for on ("1"), false for another digit, nullopt for anything else.
std::optional<bool> contactState(QStringView reply);

// The words of an RD reply of `count` registers, each four hex digits least significant byte
// first; nullopt when the data field is shorter or holds anything but hex digits.
std::optional<QList<quint16>> registerWords(QStringView reply, int count);

// The contacts of an RCP reply of `count` points, 1 for on and 0 for off; nullopt when the data
// field is shorter or holds anything but "0" and "1".
std::optional<QList<quint16>> contactBits(QStringView reply, int count);

} // namespace protocol
