// What the PLC sends back, on arbitrary received text: the reply check and the scan for a reply,
// the poll decoders and the two operator reply decoders. No crash, no undefined behaviour, and
// the display values keep their shape whatever arrives.

#include "fuzztext.h"

#include "commands/commands.h"
#include "protocol/decode.h"
#include "protocol/frame.h"
#include "protocol/reply.h"

#include <QByteArray>

#include <array>

namespace {

using protocol::ReplyData;

// The command codes the frames carry, the reply lengths the scheduler awaits and the kinds of data
// the replies carry.
const std::array<QString, 6> kCodes{"RD", "RC", "RT", "WD", "WC", "RM"};
constexpr std::array<int, 6> kLengths{9, 10, 13, 17, 25, 29};
constexpr std::array<ReplyData, 3> kData{ReplyData::None, ReplyData::Hex, ReplyData::Digits};

bool isOddDigit(QStringView c) {
    return c == u"1" || c == u"3" || c == u"5" || c == u"7" || c == u"9";
}

int hexValue(QStringView two) {
    bool ok = false;
    const int v = two.toString().toInt(&ok, 16);
    return ok ? v : -1;
}

bool allHex(QStringView text) {
    for (QChar c : text) {
        if (!fuzz::IsHexDigit(c)) {
            return false;
        }
    }
    return true;
}

bool allDecimal(QStringView text) {
    for (QChar c : text) {
        if (c < u'0' || c > u'9') {
            return false;
        }
    }
    return true;
}

bool dataOfKind(QStringView data, ReplyData kind) {
    switch (kind) {
    case ReplyData::None:
        return data.isEmpty();
    case ReplyData::Hex:
        return allHex(data);
    case ReplyData::Digits:
        return allDecimal(data);
    }
    return false;
}

void checkPoll(QStringView reply) {
    using protocol::decodePoll;

    const protocol::PollDisplay dt = decodePoll(protocol::FixedPoll::Registers, reply);
    FUZZ_CHECK(dt.poll == protocol::FixedPoll::Registers && dt.dtValues.size() == 5 &&
                   dt.lamps.isEmpty(),
               reply);
    FUZZ_CHECK(dt.replyData == reply.mid(6, 20), reply);
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        const int v = dt.dtValues[i].toInt(&ok);
        FUZZ_CHECK(ok && v >= -32768 && v <= 32767, dt.dtValues[i]);
        // The value the record takes is the one the box shows.
        FUZZ_CHECK(dt.dt[size_t(i)] == v, dt.dtValues[i]);
        // A full group of hex digits is the register low byte first: it reads back as written.
        const QStringView group = reply.mid(6 + 4 * i, 4);
        if (group.size() == 4 && allHex(group)) {
            const auto u = static_cast<quint16>(v);
            const QString wire = QStringLiteral("%1%2")
                                     .arg(u & 0xFF, 2, 16, QChar(u'0'))
                                     .arg(u >> 8, 2, 16, QChar(u'0'));
            FUZZ_CHECK(wire.compare(group, Qt::CaseInsensitive) == 0, reply);
        }
    }

    const protocol::PollDisplay relays = decodePoll(protocol::FixedPoll::Relays, reply);
    FUZZ_CHECK(relays.poll == protocol::FixedPoll::Relays && relays.lamps.size() == 8 &&
                   relays.dtValues.isEmpty(),
               reply);
    FUZZ_CHECK(relays.replyData == reply.mid(6, 8), reply);
    for (int i = 0; i < 8; ++i) {
        FUZZ_CHECK(relays.lamps[i] == (reply.mid(6 + i, 1) == u"1"), reply);
        FUZZ_CHECK(((relays.bits >> i) & 1) == (relays.lamps[i] ? 1 : 0), reply);
    }

    for (int step : {2, 3}) {
        const protocol::PollDisplay word = decodePoll(protocol::FixedPoll(step), reply);
        FUZZ_CHECK(word.poll == protocol::FixedPoll(step) && word.lamps.size() == 16, reply);
        FUZZ_CHECK(word.replyData.size() == 16, reply);
        for (int i = 0; i < 16; ++i) {
            const QChar bit = word.replyData[15 - i];
            FUZZ_CHECK(bit == u'0' || bit == u'1', word.replyData);
            FUZZ_CHECK(word.lamps[i] == (bit == u'1'), word.replyData);
            FUZZ_CHECK(((word.bits >> i) & 1) == (bit == u'1' ? 1 : 0), word.replyData);
        }
        const QStringView data = reply.mid(6, 4);
        if (data.size() == 4 && allHex(data)) {
            const int w = hexValue(data.mid(2, 2)) << 8 | hexValue(data.mid(0, 2));
            FUZZ_CHECK(word.replyData == QString::number(w, 2).rightJustified(16, u'0'), reply);
        }
    }

    const protocol::PollDisplay status = decodePoll(protocol::FixedPoll::Status, reply);
    FUZZ_CHECK(status.poll == protocol::FixedPoll::Status && status.replyData == reply.mid(13, 1),
               reply);
    FUZZ_CHECK(status.run == isOddDigit(status.replyData), reply);
}

void checkAccepted(QStringView received, QStringView code, int length, ReplyData data) {
    const std::optional<protocol::Reply> reply =
        protocol::acceptReply(received, code, length, data);
    if (!reply) {
        return;
    }
    const QString& r = reply->text;
    // An error reply is nine characters, whatever was awaited.
    const bool error = r.size() > 3 && r[3] == u'!';
    const qsizetype size = error ? 9 : length;
    FUZZ_CHECK(r.size() == size && r == received.first(size), received);
    FUZZ_CHECK(r.startsWith(u"%01") && r.back() == u'\r', received);
    if (error) {
        FUZZ_CHECK(allDecimal(r.mid(4, 2)), received);
        FUZZ_CHECK(reply->errorCode == r.mid(4, 2).toInt(), received);
    } else {
        FUZZ_CHECK(r[3] == u'$' && r.mid(4, 2) == code && !reply->errorCode, received);
        FUZZ_CHECK(dataOfKind(QStringView(r).sliced(6, size - 9), data), received);
    }
    const QString check = r.mid(size - 3, 2);
    FUZZ_CHECK(check == u"**" || check == protocol::checkCode(QStringView(r).first(size - 3)),
               received);
}

// The scan for the awaited reply in the bytes as the line delivers them: what it finds lies
// whole in the bytes and passes the reply check; what it skips is within the bytes; without a
// reply it asks for more than it has.
void checkScan(const QByteArray& received, const protocol::Message& awaited) {
    const protocol::ReplyScan scan = protocol::scanReply(received, awaited);
    FUZZ_CHECK(scan.consumed >= 0 && scan.consumed <= received.size(),
               QString::fromLatin1(received));
    if (!scan.reply) {
        FUZZ_CHECK(scan.wanted > received.size(), QString::fromLatin1(received));
        return;
    }
    const QString& r = scan.reply->text;
    FUZZ_CHECK(scan.wanted == 0 && scan.consumed >= r.size(), r);
    FUZZ_CHECK(QString::fromLatin1(received.sliced(scan.consumed - r.size(), r.size())) == r, r);
    FUZZ_CHECK(protocol::acceptReply(r, awaited.replyCode, awaited.replyLength, awaited.replyData),
               r);
}

// A well-formed reply made from the input must be taken, whatever follows it; one changed
// character must make it no reply at all, and so must data of another kind than awaited.
void checkWellFormed(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return;
    }
    const QString& code = kCodes[data[0] % kCodes.size()];
    const bool error = data[1] & 1;
    const bool unchecked = data[1] & 2;
    const ReplyData kind = kData[(data[1] >> 2) % kData.size()];
    // An error reply carries its two-digit error code where a normal one has its data.
    const std::size_t dataChars = error                     ? 2
                                  : kind == ReplyData::None ? 0
                                                            : std::min<std::size_t>(size - 2, 40);
    if (size - 2 < dataChars) {
        return;
    }
    static const QString kHexDigits = QStringLiteral("0123456789ABCDEFabcdef");
    const QString& alphabet =
        error || kind == ReplyData::Digits ? kHexDigits.first(10) : kHexDigits;
    QString body = error ? QStringLiteral("%01!") : QStringLiteral("%01$") + code;
    for (std::size_t i = 0; i < dataChars; ++i) {
        body.append(alphabet[data[2 + i] % alphabet.size()]);
    }
    const QString reply =
        body + (unchecked ? QStringLiteral("**") : fuzz::AsciiCheckCode(body)) + QChar(u'\r');
    // An error reply is taken whatever length the command awaited.
    const auto length = error ? kLengths[data[0] / kCodes.size() % kLengths.size()]
                              : static_cast<int>(reply.size());
    const QString trailing = fuzz::Latin1(data + 2 + dataChars, size - 2 - dataChars);

    const std::optional<protocol::Reply> taken =
        protocol::acceptReply(reply + trailing, code, length, kind);
    FUZZ_CHECK(taken && taken->text == reply, reply);
    FUZZ_CHECK(taken->errorCode.has_value() == error, reply);
    FUZZ_CHECK(!protocol::acceptReply(reply.first(reply.size() - 1), code, length, kind), reply);
    if (!error && dataChars > 0) {
        FUZZ_CHECK(!protocol::acceptReply(reply, code, length, ReplyData::None), reply);
    }

    const qsizetype at = data[1] % (reply.size() - 1);
    const QChar other(
        static_cast<char16_t>(0x20 + (reply[at].unicode() - 0x20 + 1 + data[0] % 94) % 95));
    if (!unchecked) {
        QString changed = reply;
        changed[at] = other;
        FUZZ_CHECK(!protocol::acceptReply(changed, code, length, kind), changed);
    }

    // Found by the scan behind noise that holds no "%", and with what follows it.
    protocol::Message awaited{QString(), code, length, kind};
    const QByteArray noise = QByteArray(data[0] % 4, '\x55');
    const protocol::ReplyScan scan =
        protocol::scanReply(noise + reply.toLatin1() + trailing.toLatin1(), awaited);
    FUZZ_CHECK(scan.reply && scan.reply->text == reply, reply);
    FUZZ_CHECK(scan.consumed == noise.size() + reply.size(), reply);
}

void checkOperatorReply(QStringView reply) {
    for (bool sixteenBit : {true, false}) {
        const QString decimal = protocol::readValueText(reply, sixteenBit, false);
        const QString hex = protocol::readValueText(reply, sixteenBit, true);
        bool ok = false;
        const qint64 v = decimal.toLongLong(&ok);
        FUZZ_CHECK(ok, decimal);
        FUZZ_CHECK(sixteenBit ? (v >= -32768 && v <= 32767)
                              : (v >= -2147483648LL && v <= 2147483647LL),
                   decimal);
        FUZZ_CHECK(!hex.isEmpty() && hex.size() <= (sixteenBit ? 4 : 8), hex);
        for (QChar c : hex) {
            FUZZ_CHECK((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'), hex);
        }
        const quint32 h = hex.toUInt(&ok, 16);
        FUZZ_CHECK(ok && (sixteenBit ? static_cast<qint16>(h) : static_cast<qint32>(h)) == v, hex);

        // A value shown can be written back in the same width and number system, and the
        // register then holds what was read.
        for (bool asHex : {false, true}) {
            const QString& shown = asHex ? hex : decimal;
            const commands::Outcome write =
                commands::writeRegister(u"100", shown, sixteenBit, !asHex);
            FUZZ_CHECK(write.request && !write.refusal, shown);
            const QString& text = write.request->message.text;
            const QString field = text.sliced(17);
            FUZZ_CHECK(field.size() == (sixteenBit ? 4 : 8), text);
            const QStringView read = reply.mid(6, field.size());
            if (read.size() == field.size() && allHex(read)) {
                FUZZ_CHECK(field.compare(read, Qt::CaseInsensitive) == 0, reply);
            }
            const QString again = QStringLiteral("%01$RD") + field + QStringLiteral("**\r");
            FUZZ_CHECK(protocol::readValueText(again, sixteenBit, asHex) == shown, again);
        }
    }

    const std::optional<bool> state = protocol::contactState(reply);
    const QStringView seventh = reply.mid(6, 1);
    const bool digit = seventh.size() == 1 && seventh[0] >= u'0' && seventh[0] <= u'9';
    FUZZ_CHECK(state.has_value() == digit, reply);
    FUZZ_CHECK(!state || *state == (seventh == u"1"), reply);
}

void checkReceived(const QString& received) {
    checkPoll(received);
    checkOperatorReply(received);
    const int cr = static_cast<int>(received.indexOf(u'\r'));
    for (ReplyData data : kData) {
        for (const QString& code : kCodes) {
            for (int length : kLengths) {
                checkAccepted(received, code, length, data);
            }
            checkAccepted(received, code, static_cast<int>(received.size()), data);
            checkAccepted(received, code, cr + 1, data);
        }
        checkAccepted(received, received.mid(4, 2), static_cast<int>(received.size()), data);
        checkAccepted(received, received.mid(4, 2), cr + 1, data);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // As the port hands bytes to the window, and as arbitrary UTF-16 code units.
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    checkReceived(protocol::fromWire(bytes));
    checkReceived(fuzz::Utf16(data, size));
    checkWellFormed(data, size);
    for (const protocol::Message& poll : protocol::polls()) {
        checkScan(bytes, poll);
    }
    return 0;
}
