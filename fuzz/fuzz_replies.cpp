// The decoders of what the PLC sends back, on arbitrary received text: the reply check, the poll
// decoders and the two operator reply decoders. No crash, no undefined behaviour, and the display
// values keep their shape whatever arrives.

#include "fuzztext.h"

#include "commands/commands.h"
#include "exchange/polldecode.h"
#include "exchange/replycheck.h"
#include "protocol/frame.h"

#include <QByteArray>

#include <array>

namespace {

// The command codes the frames carry, and the reply lengths the scheduler awaits.
const std::array<QString, 6> kCodes{"RD", "RC", "RT", "WD", "WC", "RM"};
constexpr std::array<int, 6> kLengths{9, 10, 13, 17, 25, 29};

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

void checkPoll(QStringView reply) {
    using exchange::DecodePoll;

    const exchange::PollDisplay dt = DecodePoll(0, reply);
    FUZZ_CHECK(dt.step == 0 && dt.dtValues.size() == 5 && dt.lamps.isEmpty(), reply);
    FUZZ_CHECK(dt.text6 == reply.mid(6, 20), reply);
    for (int i = 0; i < 5; ++i) {
        bool ok = false;
        const int v = dt.dtValues[i].toInt(&ok);
        FUZZ_CHECK(ok && v >= -32768 && v <= 32767, dt.dtValues[i]);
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

    const exchange::PollDisplay relays = DecodePoll(1, reply);
    FUZZ_CHECK(relays.step == 1 && relays.lamps.size() == 8 && relays.dtValues.isEmpty(), reply);
    FUZZ_CHECK(relays.text6 == reply.mid(6, 8), reply);
    for (int i = 0; i < 8; ++i) {
        FUZZ_CHECK(relays.lamps[i] == (reply.mid(6 + i, 1) == u"1"), reply);
    }

    for (int step : {2, 3}) {
        const exchange::PollDisplay word = DecodePoll(step, reply);
        FUZZ_CHECK(word.step == step && word.lamps.size() == 16, reply);
        FUZZ_CHECK(word.text6.size() == 16, reply);
        for (int i = 0; i < 16; ++i) {
            const QChar bit = word.text6[15 - i];
            FUZZ_CHECK(bit == u'0' || bit == u'1', word.text6);
            FUZZ_CHECK(word.lamps[i] == (bit == u'1'), word.text6);
        }
        const QStringView data = reply.mid(6, 4);
        if (data.size() == 4 && allHex(data)) {
            const int w = hexValue(data.mid(2, 2)) << 8 | hexValue(data.mid(0, 2));
            FUZZ_CHECK(word.text6 == QString::number(w, 2).rightJustified(16, u'0'), reply);
        }
    }

    const exchange::PollDisplay status = DecodePoll(4, reply);
    FUZZ_CHECK(status.step == 4 && status.text6 == reply.mid(13, 1), reply);
    FUZZ_CHECK(status.run == isOddDigit(status.text6), reply);
}

void checkAccepted(QStringView received, QStringView code, int length) {
    const std::optional<QString> reply = exchange::AcceptReply(received, code, length);
    if (!reply) {
        return;
    }
    const QString& r = *reply;
    FUZZ_CHECK(r.size() == length && r == received.first(length), received);
    FUZZ_CHECK(r.startsWith(u"%01") && r.back() == u'\r', received);
    FUZZ_CHECK((r[3] == u'$' && r.mid(4, 2) == code) || r[3] == u'!', received);
    const QString check = r.mid(length - 3, 2);
    FUZZ_CHECK(check == u"**" || check == protocol::checkCode(QStringView(r).first(length - 3)), received);
}

// A well-formed reply made from the input must be taken, whatever follows it; one changed
// character must make it no reply at all.
void checkWellFormed(const std::uint8_t* data, std::size_t size) {
    if (size < 2) {
        return;
    }
    const QString& code = kCodes[data[0] % kCodes.size()];
    const bool error = data[1] & 1;
    const bool unchecked = data[1] & 2;
    // An error reply carries its two-character error code where a normal one has its data.
    const std::size_t dataChars = error ? 2 : std::min<std::size_t>(size - 2, 40);
    if (size - 2 < dataChars) {
        return;
    }
    QString body = error ? QStringLiteral("%01!") : QStringLiteral("%01$") + code;
    for (std::size_t i = 0; i < dataChars; ++i) {
        body.append(QChar(static_cast<char16_t>(0x20 + data[2 + i] % 95)));
    }
    const QString reply =
        body + (unchecked ? QStringLiteral("**") : fuzz::AsciiCheckCode(body)) + QChar(u'\r');
    const auto length = static_cast<int>(reply.size());
    const QString trailing = fuzz::Latin1(data + 2 + dataChars, size - 2 - dataChars);

    const std::optional<QString> taken = exchange::AcceptReply(reply + trailing, code, length);
    FUZZ_CHECK(taken && *taken == reply, reply);
    FUZZ_CHECK(!exchange::AcceptReply(reply.first(length - 1), code, length), reply);

    const qsizetype at = data[1] % (length - 1);
    const QChar other(
        static_cast<char16_t>(0x20 + (reply[at].unicode() - 0x20 + 1 + data[0] % 94) % 95));
    if (!unchecked) {
        QString changed = reply;
        changed[at] = other;
        FUZZ_CHECK(!exchange::AcceptReply(changed, code, length), changed);
    }
}

void checkOperatorReply(QStringView reply) {
    for (bool sixteenBit : {true, false}) {
        const QString decimal = commands::ReadValueText(reply, sixteenBit, false);
        const QString hex = commands::ReadValueText(reply, sixteenBit, true);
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
            const commands::Built write =
                commands::WriteRegister(u"100", shown, sixteenBit, !asHex);
            FUZZ_CHECK(write.request && !write.refusal, shown);
            const QString field = write.request->text.sliced(17);
            FUZZ_CHECK(field.size() == (sixteenBit ? 4 : 8), write.request->text);
            const QStringView read = reply.mid(6, field.size());
            if (read.size() == field.size() && allHex(read)) {
                FUZZ_CHECK(field.compare(read, Qt::CaseInsensitive) == 0, reply);
            }
            const QString again = QStringLiteral("%01$RD") + field + QStringLiteral("**\r");
            FUZZ_CHECK(commands::ReadValueText(again, sixteenBit, asHex) == shown, again);
        }
    }

    const std::optional<bool> state = commands::ContactState(reply);
    const QStringView seventh = reply.mid(6, 1);
    const bool digit = seventh.size() == 1 && seventh[0] >= u'0' && seventh[0] <= u'9';
    FUZZ_CHECK(state.has_value() == digit, reply);
    FUZZ_CHECK(!state || *state == (seventh == u"1"), reply);
}

void checkReceived(const QString& received) {
    checkPoll(received);
    checkOperatorReply(received);
    const int cr = static_cast<int>(received.indexOf(u'\r'));
    for (const QString& code : kCodes) {
        for (int length : kLengths) {
            checkAccepted(received, code, length);
        }
        checkAccepted(received, code, static_cast<int>(received.size()));
        checkAccepted(received, code, cr + 1);
    }
    checkAccepted(received, received.mid(4, 2), static_cast<int>(received.size()));
    checkAccepted(received, received.mid(4, 2), cr + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // As the port hands bytes to the window, and as arbitrary UTF-16 code units.
    checkReceived(protocol::fromWire(
        QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))));
    checkReceived(fuzz::Utf16(data, size));
    checkWellFormed(data, size);
    return 0;
}
