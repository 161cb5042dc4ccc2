#pragma once
// Finding the awaited reply in what the line delivered, and the PLC's error replies.

#include "protocol/builders.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace protocol {

struct Reply {
    QString text;                 // the whole reply, check code and CR included
    std::optional<int> errorCode; // set for an error reply ("%NN!" + two digits)
};

// The reply at the start of `received`, if it answers the message outstanding, whose normal
// reply echoes `code`, is `length` characters long and carries `data`: "%NN" then "$" + the
// echoed code and data of that kind, or "!" + two digits (an error reply, nine characters
// whatever was awaited); then a correct check code (or "**", no check) and a CR. Characters after
// it are not part of the reply. Anything else is no reply at all.
// A reply from any other station than `station` answers nothing.
std::optional<Reply> acceptReply(QStringView received, QStringView code, int length,
                                 ReplyData data = ReplyData::None, int station = 1);

// Where the line's bytes stand for the message outstanding.
struct ReplyScan {
    std::optional<Reply> reply; // the awaited reply, when the bytes hold it whole
    qsizetype consumed = 0;     // bytes done with: noise before a reply, and the reply itself
    qsizetype wanted = 0;       // without a reply: how many bytes to have before looking again
    int rejected = 0; // replies among the consumed bytes that are not the awaited one: a wrong
                      // check code, station, code, length or data
};

// Looks for the awaited reply from each "%" in turn: bytes before it (a converter's turn-round
// byte, the rest of a broken reply) are noise and skipped, and so is a "%" that starts no reply.
// A reply needs at least nine bytes before it can be told apart: its mark says how many more.
// Only a reply from the awaited message's station is the reply; one from another station on the
// same line is skipped like noise.
ReplyScan scanReply(QByteArrayView received, const Message& awaited);

// Whether `bytes` hold the start of a reply from `station` ("%NN" and a reply's mark), and whether
// the last such start is followed by its CR. Such bytes where no reply is awaited show a line
// that repeats replies (a converter, a radio link, a serial server): noise does not look like that.
enum class ReplyStart { None, Whole, Cut };
ReplyStart replyStartIn(QByteArrayView bytes, int station);
// Whether `bytes` hold the start of a normal reply from the awaited message's station with another
// code: the answer of another frame, never of this one, already told apart at its first bytes.
bool holdsReplyOfOtherCode(QByteArrayView bytes, const Message& awaited);
// Whether `bytes` hold a whole reply from `station` with a correct check code: a second reply for
// one frame, unlike a damaged one.
bool holdsWholeReply(QByteArrayView bytes, int station);
// Each whole reply from `station` with a correct check code in `bytes`, CR included, in order.
QList<QByteArrayView> soundRepliesIn(QByteArrayView bytes, int station);

// The error codes the protocol lists, by their number. The window words them.
enum class PlcError {
    CheckCode = 40,
    Format = 41,
    NotSupported = 42,
    MultiFrame = 43,
    LinkSetting = 50,
    Simultaneous = 51,
    SendingDisabled = 52,
    Busy = 53,
    Parameter = 60,
    Data = 61,
    Registration = 62,
    PlcMode = 63,
    Protect = 65,
    Address = 66,
    NoData = 67,
};

// The listed error of a code, or nothing for a code the protocol does not list.
std::optional<PlcError> plcError(int code);

} // namespace protocol
