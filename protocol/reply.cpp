/*
 * Finds the awaited reply in raw line bytes and checks it. scanReply tries each "%" in turn, waits
 * while a matching reply is still incomplete, and hands complete candidates to acceptReply, which
 * tests station, mark, length, code, data, CR and check code. The remaining byte searches answer
 * narrower questions about replies from a station, whether one has started, carries another code
 * or is whole. Nothing is kept between calls: scanReply reports its progress as byte counts, and
 * the caller has to keep the bytes not yet consumed.
 */
#include "protocol/reply.h"

#include "numtext/numtext.h"
#include "protocol/frame.h"

#include <algorithm>
#include <array>

namespace protocol {

namespace {

// Empty data passes as Hex and as Digits too, since all_of() holds for an empty range. The amount
// of data is fixed by the reply length, not here.
bool dataIs(QStringView data, ReplyData kind) {
    const auto all = [data](bool (*ok)(QChar)) {
        return std::all_of(data.begin(), data.end(), ok);
    };
    switch (kind) {
    case ReplyData::None:
        return data.isEmpty();
    case ReplyData::Hex:
        return all(numtext::isHexDigit);
    case ReplyData::Digits:
        return all(numtext::isDecimalDigit);
    }
    return false;
}

// The two digits of a station (as stationField() writes them), without building the text: the
// reply scan runs on every run of characters the line delivers.
char tens(int station) {
    return static_cast<char>('0' + validStation(station) / 10);
}
char units(int station) {
    return static_cast<char>('0' + validStation(station) % 10);
}
bool isStation(QStringView at, int station) {
    return at.size() >= kStationLength && at[0] == QLatin1Char(tens(station)) &&
           at[1] == QLatin1Char(units(station));
}

} // namespace

std::optional<Reply> acceptReply(QStringView received, QStringView code, int length, ReplyData data,
                                 int station) {
    // More than kMarkAt characters must be present before the station and the mark can be indexed.
    if (received.size() <= kMarkAt || received[0] != kStart ||
        !isStation(received.sliced(kStationAt), station)) {
        return std::nullopt;
    }
    const bool error = received[kMarkAt] == kErrorMark;
    if (error) {
        // An error reply has its own fixed length, whatever the message outstanding would normally
        // get.
        length = kBareReplyLength;
    } else if (received[kMarkAt] != kNormalMark) {
        return std::nullopt;
    }
    // The lower bound keeps the slices below in range: at length 9 the check code starts at 6,
    // exactly where data would, so the data slice is empty and not negative.
    if (length < kBareReplyLength || received.size() < length) {
        return std::nullopt;
    }
    const QStringView reply = received.first(length);
    // A reply with one register is 13 long: data at 6 to 9, check code at 10 and 11, CR at 12.
    const qsizetype checkAt = length - 1 - kCheckLength;
    const QStringView field = reply.sliced(kCodeAt, kCodeLength);
    // In an error reply the code field holds the error number, so it is tested for digits instead
    // of against `code`; toInt() below relies on that.
    if (error ? !dataIs(field, ReplyData::Digits)
              : field != code || !dataIs(reply.sliced(kDataAt, checkAt - kDataAt), data)) {
        return std::nullopt;
    }
    if (reply.back() != kEnd) {
        return std::nullopt;
    }
    const QStringView check = reply.sliced(checkAt, kCheckLength);
    // "**" stands for "not checked" in this protocol, in either direction.
    if (check != u"**" && checkCode(reply.first(checkAt)) != check) {
        return std::nullopt;
    }
    Reply accepted{reply.toString(), std::nullopt};
    if (error) {
        accepted.errorCode = field.toInt();
    }
    return accepted;
}

namespace {
// Expects a "%" at `at`, which the callers have already found. It looks at station and mark only,
// so a true result says nothing about the rest of the reply.
bool startsReply(QByteArrayView bytes, qsizetype at, int station) {
    if (at + kMarkAt >= bytes.size()) {
        return false;
    }
    const char mark = bytes[at + kMarkAt];
    return bytes[at + kStationAt] == tens(station) &&
           bytes[at + kStationAt + 1] == units(station) &&
           (mark == static_cast<char>(kNormalMark) || mark == static_cast<char>(kErrorMark));
}
} // namespace

ReplyStart replyStartIn(QByteArrayView bytes, int station) {
    const auto start = static_cast<char>(kStart);
    qsizetype last = -1;
    for (qsizetype at = bytes.indexOf(start); at >= 0; at = bytes.indexOf(start, at + 1)) {
        // A later start replaces an earlier one, so an incomplete reply at the end gives Cut even
        // when a whole one precedes it.
        if (startsReply(bytes, at, station)) {
            last = at;
        }
    }
    if (last < 0) {
        return ReplyStart::None;
    }
    return bytes.indexOf(static_cast<char>(kEnd), last) >= 0 ? ReplyStart::Whole : ReplyStart::Cut;
}

bool holdsReplyOfOtherCode(QByteArrayView bytes, const Message& awaited) {
    const auto start = static_cast<char>(kStart);
    for (qsizetype at = bytes.indexOf(start); at >= 0; at = bytes.indexOf(start, at + 1)) {
        // Six bytes are enough to read both code characters: with "RD" awaited, "%01$WD" from
        // station 1 already gives true. Error replies are left out because their code field holds
        // an error number.
        if (bytes.size() - at >= kDataAt && startsReply(bytes, at, awaited.station) &&
            bytes[at + kMarkAt] == static_cast<char>(kNormalMark) &&
            QLatin1StringView(bytes.sliced(at + kCodeAt, kCodeLength)) != awaited.replyCode) {
            return true;
        }
    }
    return false;
}

bool holdsWholeReply(QByteArrayView bytes, int station) {
    return !soundRepliesIn(bytes, station).isEmpty();
}

QList<QByteArrayView> soundRepliesIn(QByteArrayView bytes, int station) {
    QList<QByteArrayView> replies;
    const auto start = static_cast<char>(kStart);
    for (qsizetype at = bytes.indexOf(start); at >= 0; at = bytes.indexOf(start, at + 1)) {
        const qsizetype end = bytes.indexOf(static_cast<char>(kEnd), at);
        // `end` is the CR's own index, so the shortest reply of nine bytes has end - at = 8.
        if (!startsReply(bytes, at, station) || end < 0 || end - at < kBareReplyLength - 1) {
            continue;
        }
        const QString text = QLatin1StringView(bytes.sliced(at, end - at));
        const QStringView check = QStringView(text).last(kCheckLength);
        if (check == u"**" || checkCode(QStringView(text).chopped(kCheckLength)) == check) {
            replies.append(bytes.sliced(at, end - at + 1));
            // Resumes after the CR of a sound reply. After a failed check the search goes on from
            // the next byte instead, because a broken reply can run into a whole one before the
            // same CR: in "%01$RD12%01$WC" plus check code and CR, the second "%" is still tried.
            at = end;
        }
    }
    return replies;
}

ReplyScan scanReply(QByteArrayView received, const Message& awaited) {
    const auto start = static_cast<char>(kStart);
    // "%NN$": the start of a normal reply from the awaited station.
    const std::array<char, 4> headChars{start, tens(awaited.station), units(awaited.station),
                                        static_cast<char>(kNormalMark)};
    // The array has no terminating zero, so its length is passed along.
    const QByteArrayView head(headChars.data(), qsizetype(headChars.size()));
    qsizetype at = received.indexOf(start);
    int rejected = 0;
    while (at >= 0) {
        const QByteArrayView candidate = received.sliced(at);
        if (candidate.size() < kBareReplyLength) {
            // `wanted` counts from the start of `received`, noise included: with two noise bytes
            // before "%01", consumed is 2 and wanted is 11.
            return {std::nullopt, at, at + kBareReplyLength, rejected};
        }
        const bool error = candidate[kMarkAt] == static_cast<char>(kErrorMark);
        const qsizetype length = error ? kBareReplyLength : awaited.replyLength;
        // Waits only when station, mark and code all match. Any other short candidate goes on to
        // acceptReply and is rejected there, so a foreign reply cannot hold up the scan for bytes
        // that never come.
        if (!error && candidate[kMarkAt] == static_cast<char>(kNormalMark) &&
            candidate.size() < length && candidate.sliced(0, kDataAt).startsWith(head) &&
            QLatin1StringView(candidate.sliced(kCodeAt, kCodeLength)) == awaited.replyCode) {
            return {std::nullopt, at, at + length, rejected}; // a normal reply on its way
        }
        // Replies are ASCII; the bytes of a candidate are read as Latin-1, one to a character.
        const QString text = QLatin1StringView(candidate.first(std::min(candidate.size(), length)));
        if (auto reply = acceptReply(text, awaited.replyCode, awaited.replyLength,
                                     awaited.replyData, awaited.station)) {
            // Taken before the move below, which may empty the text. One character stands for one
            // byte, so the text size is also the byte count.
            const qsizetype end = at + reply->text.size();
            return {std::move(reply), end, 0, rejected};
        }
        ++rejected;
        // Steps on by one byte, not by a reply length, since the awaited reply may begin inside
        // the rejected candidate.
        at = received.indexOf(start, at + 1);
    }
    // No "%" is left that could begin the reply, so all bytes are done with and at least nine new
    // ones are needed.
    return {std::nullopt, received.size(), received.size() + kBareReplyLength, rejected};
}

std::optional<PlcError> plcError(int code) {
    // PlcError has int as its underlying type, so casting an unlisted number is well defined. Such
    // a code, 64 for example, matches no case and falls through to nullopt. A new enumerator needs
    // its own case here, or its code is reported as unlisted.
    switch (static_cast<PlcError>(code)) {
    case PlcError::CheckCode:
    case PlcError::Format:
    case PlcError::NotSupported:
    case PlcError::MultiFrame:
    case PlcError::LinkSetting:
    case PlcError::Simultaneous:
    case PlcError::SendingDisabled:
    case PlcError::Busy:
    case PlcError::Parameter:
    case PlcError::Data:
    case PlcError::Registration:
    case PlcError::PlcMode:
    case PlcError::Protect:
    case PlcError::Address:
    case PlcError::NoData:
        return static_cast<PlcError>(code);
    }
    return std::nullopt;
}

} // namespace protocol
