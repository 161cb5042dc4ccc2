#pragma once
// One builder per message that the panel sends. Each gives the message text (no check code, no
// CR), the code its reply must echo and the length of its normal reply, so that whoever sends a
// message knows from then on how its answer looks.
//
// The messages (the manual's "commands"), as the PLC's public MEWTOCOL-COM manual lists them (text
// after "%NN#"; the reply after "%NN$"; every word is four hex digits, its low byte's two digits
// first):
//
//   read                                          reply data
//   RCS t aaaa            one contact             RC + "0"/"1"
//   RCP n (t aaaa)*n      n = 1..8 contacts       RC + n digits "0"/"1", in the order asked
//   RCC t wwww wwww       contact words, t X/Y/R/L RC + a word for each
//   RD  a ddddd ddddd     data, a D (DT) / L (LD) / F (FL)   RD + a word for each
//   RS  nnnn nnnn         timer/counter set values (SV)       RS + a word for each
//   RK  nnnn nnnn         timer/counter elapsed values (EV)   RK + a word for each
//   write                                         reply: the code alone
//   WCS t aaaa s          one contact on (s "1") or off ("0")  WC
//   WCC t wwww wwww w...  contact words, t Y/R/L (X is the PLC's to refuse)   WC
//   WD  a ddddd ddddd w...    data words                        WD
//   WS  nnnn nnnn w...    set values                             WS
//   WK  nnnn nnnn w...    elapsed values                         WK
//
// A contact address aaaa is X/Y/R/L: three decimal digits of the word and one hex digit of the
// bit ("001F" is bit F of word 1); T/C: four decimal digits of the timer or counter ("0003").
// wwww, nnnn are four decimal digits; ddddd five. Sources: the MEWTOCOL-COM command table of the
// FP series' programming manual (appendix "MEWTOCOL-COM Communication Commands") and the
// MEWTOCOL protocol manual's pages for each command.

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

// A contact's word field holds three decimal digits: words 0 to 999 of X, Y, R and L.
inline constexpr int kLastContactWord = 999;
// Timer and counter numbers (T/C contacts, SV, EV) are four decimal digits.
inline constexpr int kLastTimerCounter = 9999;

// The data areas of RD and WD.
inline constexpr char16_t kDataRegisters = u'D'; // DT
inline constexpr char16_t kLinkRegisters = u'L'; // LD
inline constexpr char16_t kFileRegisters = u'F'; // FL

// A contact's address field: type X/Y/R/L and `number` = word * 16 + bit ("X001F" for 0x1F), or
// type T/C and the timer/counter number ("T0003").
QString contactAddress(QChar type, int number);

// RD D: data registers first to last (0..kLastRegister), four hex digits each in the reply.
Message readRegisters(int first, int last, int station = 1);
// WD D: data registers first to last. `digits` holds the value's hex digits, most significant
// first, four for each register; they travel least significant byte first.
Message writeRegisters(int first, int last, QStringView digits, int station = 1);
// RD and WD of any data area (kDataRegisters, kLinkRegisters, kFileRegisters), as above.
Message readData(QChar area, int first, int last, int station = 1);
Message writeData(QChar area, int first, int last, QStringView digits, int station = 1);
// RS, RK: set or elapsed values of timers/counters first to last (0..kLastTimerCounter).
Message readSetValues(int first, int last, int station = 1);
Message readElapsedValues(int first, int last, int station = 1);
// WS, WK: the same written; `digits` as for writeRegisters.
Message writeSetValues(int first, int last, QStringView digits, int station = 1);
Message writeElapsedValues(int first, int last, QStringView digits, int station = 1);
// WC C: contact words first to last of type Y/R/L; `digits` as for writeRegisters.
Message writeContactWords(QChar type, int first, int last, QStringView digits, int station = 1);
// RC P: the contacts named, each type + four-character address ("R0000"); one digit each back.
Message readContacts(const QStringList& contacts, int station = 1);
// RC C: the words first to last of one contact type, four hex digits each in the reply.
Message readContactWords(QChar type, int first, int last, int station = 1);
// WC S: one contact (type + four-character address) on or off.
Message writeContact(QStringView contact, bool on, int station = 1);
// The same message to another station (1..99): its "%NN" and the station its reply comes from.
Message atStation(Message message, int station);
// What one exchange of a message costs on the line: the frame sent (text, check code, CR) and
// its normal reply, in characters.
int exchangeCharacters(const Message& message);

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
