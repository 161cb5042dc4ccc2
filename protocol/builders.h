#pragma once
// One builder per message that the panel sends. Each gives the message text (no check code, no
// CR), the code its reply must echo and the length of its normal reply, so that whoever sends a
// message knows from then on how its answer looks.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <array>

// Every builder takes the station (1..99) the frame goes to, station 1 unless told.

namespace protocol {

// What a normal reply carries between its code and its check code.
enum class ReplyData {
    None,   // nothing: the reply only ends the exchange
    Hex,    // hexadecimal digits (either case): register values, contact words, the status
    Digits, // decimal digits: contact states
};

struct Message {
    QString text;      // "%NN#" + code + data
    QString replyCode; // the code a normal reply echoes ("RD", "WD", "RC", ...)
    int replyLength = 0;
    ReplyData replyData = ReplyData::None;
    int station = 1; // NN: the station it goes to, and the only one whose reply answers it
    friend bool operator==(const Message&, const Message&) = default;
};

// The register address field holds five decimal digits: DT0 to DT99999.
inline constexpr int kLastRegister = 99999;
// A contact is its type (X, Y, R) and four characters: three decimal digits of the word and one
// hexadecimal digit of the bit ("001F" is bit F of word 1).
inline constexpr qsizetype kContactAddressLength = 4;

// RD D: data registers first to last (0..kLastRegister), four hex digits each in the reply.
Message readRegisters(int first, int last, int station = 1);
// WD D: data registers first to last. `digits` holds the value's hex digits, most significant
// first, four for each register; they travel least significant byte first.
Message writeRegisters(int first, int last, QStringView digits, int station = 1);
// RC P: the contacts named, each type + four-character address ("R0000"); one digit each back.
Message readContacts(const QStringList& contacts, int station = 1);
// RC C: the words first to last of one contact type, four hex digits each in the reply.
Message readContactWords(QChar type, int first, int last, int station = 1);
// WC S: one contact (type + four-character address) on or off.
Message writeContact(QStringView contact, bool on, int station = 1);
// RM: the PLC to RUN (run) or PROG.
Message setMode(bool run, int station = 1);
// RT: the PLC's status, sixteen characters of data.
Message readStatus(int station = 1);

// The polls every cycle starts with, in the order they go out: what each reads.
enum class FixedPoll { Registers, Relays, Inputs, Outputs, Status };
inline constexpr int kFixedPolls = 5;
// DT0-DT4: the registers the first of them reads.
inline constexpr int kFixedRegisters = 5;
// The fixed polls to a station, in their order (FixedPoll's).
const std::array<Message, kFixedPolls>& polls(int station = 1);

} // namespace protocol
