// The operator commands built from arbitrary entries: every request that comes out is a clean
// command text of its exact length awaiting the reply its command gets, and every entry ends in
// exactly one request or one refusal.

#include "fuzztext.h"

#include "commands/commands.h"
#include "numtext/numtext.h"
#include "protocol/decode.h"
#include "protocol/frame.h"

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <optional>

namespace {

using commands::ContactAction;
using commands::Field;
using commands::Outcome;
using exchange::RequestKind;

// Comparing the two flags for inequality fails both when neither is set and when both are.
void checkExactlyOne(const Outcome& o, QStringView entry) {
    FUZZ_CHECK(o.request.has_value() != o.refusal.has_value(), entry);
}

// A request that goes into the slot, the frame the scheduler makes of it and the reply it awaits.
void checkRequest(const exchange::Request& r, RequestKind kind, qsizetype length,
                  QStringView replyCode, int replyLength) {
    // The text holds neither check code nor carriage return. Framing adds three characters, two of
    // check code and the return, so a 13-character contact text must give a 16-character frame
    // with the return at index 15.
    const QString& text = r.message.text;
    FUZZ_CHECK(r.kind == kind, text);
    FUZZ_CHECK(text.size() == length, text);
    FUZZ_CHECK(text.startsWith(u"%01#"), text);
    FUZZ_CHECK(fuzz::IsPrintableAscii(text), text);
    const QString frame = protocol::frame(text);
    FUZZ_CHECK(frame.size() == length + 3 && frame.indexOf(u'\r') == length + 2, frame);
    FUZZ_CHECK(protocol::checkCode(text) == fuzz::AsciiCheckCode(text), text);
    FUZZ_CHECK(r.message.replyCode == replyCode && r.message.replyLength == replyLength, text);
}

void checkAddressRefusal(const Outcome& o, Field focus, QStringView entry) {
    FUZZ_CHECK(o.refusal && o.refusal->kind == commands::RefusalKind::NoAddress, entry);
    FUZZ_CHECK(o.refusal->focus == focus, entry);
}

void checkContact(QStringView address) {
    // Full-width forms are taken as what they look like.
    const QString typed = address.toString().normalized(QString::NormalizationForm_KC);
    // Padding first and then keeping the last four characters covers short and long entries alike:
    // "1f" becomes "001F", and "12345" becomes "2345".
    const QString four = (QStringLiteral("0000") + typed.toUpper()).right(4);
    for (ContactAction action : {ContactAction::Set, ContactAction::Reset, ContactAction::Query}) {
        for (const QString& type :
             {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("R")}) {
            const Outcome o = commands::contactCommand(action, type, address);
            checkExactlyOne(o, address);
            // An empty address goes to the refusal check even if a request came out, so accepting
            // one fails there. A non-empty address may be refused, but only for the same reason
            // and with the same focus.
            if (address.isEmpty() || o.refusal) {
                checkAddressRefusal(o, Field::ContactAddress, address);
                continue;
            }
            const QString& text = o.request->message.text;
            FUZZ_CHECK(o.request->subject == type + four, address);
            switch (action) {
            case ContactAction::Query:
                // The 13 characters are the eight of "%01#RCP1", the type and the four of the
                // address. The awaited reply is one longer than for a set or reset, 10 against 9.
                checkRequest(*o.request, RequestKind::QueryContact, 13, u"RC", 10);
                FUZZ_CHECK(text == QStringLiteral("%01#RCP1") + type + four, address);
                break;
            case ContactAction::Set:
                checkRequest(*o.request, RequestKind::SetContact, 13, u"WC", 9);
                FUZZ_CHECK(text == QStringLiteral("%01#WCS") + type + four + u'1', address);
                break;
            case ContactAction::Reset:
                checkRequest(*o.request, RequestKind::ResetContact, 13, u"WC", 9);
                FUZZ_CHECK(text == QStringLiteral("%01#WCS") + type + four + u'0', address);
                break;
            }
        }
        // The window never holds another type; whatever it is, nothing goes out.
        FUZZ_CHECK(!commands::contactCommand(action, address, address).request || address == u"X" ||
                       address == u"Y" || address == u"R",
                   address);
    }
}

// Pads with zeros on the left to five characters, so the text "7" becomes "00007". Of a longer
// text only the last five characters stay.
QString fiveCharacters(double value) {
    return (QStringLiteral("00000") + numtext::decimalText(value)).right(5);
}

void checkRead(QStringView address) {
    for (bool sixteenBit : {true, false}) {
        const Outcome o = commands::readRegister(address, sixteenBit);
        checkExactlyOne(o, address);
        if (address.isEmpty() || o.refusal) {
            checkAddressRefusal(o, Field::RegisterAddress, address);
            continue;
        }
        // The command is seven characters of head and two five-character addresses. The reply has
        // nine characters around its data, so one register's four hex digits make 13 and two
        // registers' eight make 17.
        checkRequest(*o.request, RequestKind::ReadRegister, 17, u"RD", sixteenBit ? 13 : 17);
        // The -1 gives the comparisons below a value when the address does not parse, instead of
        // reading an empty optional.
        const double a = numtext::parseNumber(address).value_or(-1);
        const QString first = fiveCharacters(a);
        // A 32-bit value takes two neighbouring registers: address 100 gives "00100" and "00101",
        // while a 16-bit read names the same register twice.
        const QString last = sixteenBit ? first : fiveCharacters(a + 1);
        FUZZ_CHECK(o.request->message.text == QStringLiteral("%01#RDD") + first + last, address);
        FUZZ_CHECK(o.request->subject == QStringLiteral("DT%1").arg(static_cast<int>(a)), address);
    }
}

// Works out from the entries alone which outcome is due, then compares. The order of the tests
// matters: a bad address is expected to be reported before a bad value, and an unreadable value
// before one out of range.
void checkWrite(QStringView address, QStringView value, bool sixteenBit, bool decimal) {
    const Outcome o = commands::writeRegister(address, value, sixteenBit, decimal);
    const QString both = address.toString() + u'|' + value.toString();
    checkExactlyOne(o, both);

    // The address is formed as for a read of the same width.
    const Outcome read = commands::readRegister(address, sixteenBit);
    if (read.refusal) {
        checkAddressRefusal(o, Field::RegisterAddress, both);
        return;
    }
    // Dropping the seven characters "%01#RDD" leaves the ten address digits. The read request can
    // be used here because checkEntries runs checkRead on the same address first.
    const QString head = QStringLiteral("%01#WDD") + read.request->message.text.sliced(7);

    // The value: wholly one number (decimal) or hex digits only (hexadecimal), within the width.
    const double high = sixteenBit ? 32767 : 2147483647;
    const double low = sixteenBit ? -32768 : -2147483648.0;
    const QString hexTyped = value.toString().normalized(QString::NormalizationForm_KC);
    std::optional<double> typed;
    if (decimal) {
        // The hex branch below tests for an empty entry separately, because all_of is true of an
        // empty range.
        typed = numtext::parseNumber(value);
    } else if (!hexTyped.isEmpty() &&
               std::all_of(hexTyped.begin(), hexTyped.end(), fuzz::IsHexDigit)) {
        typed = numtext::readNumber(QStringLiteral("&H") + hexTyped);
    }
    if (!typed) {
        FUZZ_CHECK(o.refusal && o.refusal->kind == commands::RefusalKind::InvalidValue &&
                       o.refusal->focus == Field::RegisterValue,
                   both);
        return;
    }
    // The range is tested before rounding, so 32767.4 is refused for 16 bits although it would
    // round to 32767. The lower limit binds decimal entries only, and its negated form also
    // refuses a NaN.
    if (*typed > high || (decimal && !(*typed >= low))) {
        FUZZ_CHECK(o.refusal && o.refusal->kind == commands::RefusalKind::OutOfRange &&
                       !o.refusal->focus,
                   both);
        return;
    }
    FUZZ_CHECK(!o.refusal, both);
    if (o.refusal) {
        return;
    }

    // Four hex digits for each register, so the whole text is 21 or 25 characters long.
    const qsizetype width = sixteenBit ? 4 : 8;
    const QString& text = o.request->message.text;
    checkRequest(*o.request, RequestKind::WriteRegister, 17 + width, u"WD", 9);
    FUZZ_CHECK(text.startsWith(head), both);
    FUZZ_CHECK(o.request->subject == read.request->subject, both);
    const QString field = text.sliced(17);
    for (QChar c : field) {
        FUZZ_CHECK(fuzz::IsHexDigit(c), text);
    }

    // The field reads back, through the decoder of a read reply, as the value meant: the low 16
    // or 32 bits of the rounded decimal value, or the typed hex digits.
    const QString reply = QStringLiteral("%01$RD") + field + QStringLiteral("**\r");
    if (decimal) {
        // Halves go to the even neighbour, so 2.5 is expected back as 2. The limits are whole
        // numbers, so rounding cannot leave the range and the narrowing below keeps the value.
        const auto whole = static_cast<qint64>(numtext::roundHalfEven(*typed));
        const qint64 expected =
            sixteenBit ? static_cast<qint16>(whole) : static_cast<qint32>(whole);
        FUZZ_CHECK(protocol::readValueText(reply, sixteenBit, false) == QString::number(expected),
                   both);
    } else {
        // The digits are padded to the width and then taken in pairs from the end, low byte first:
        // "1A2" in 16 bits becomes "01A2" and is expected as "A201".
        const QString h = (QStringLiteral("00000000") + hexTyped.toUpper()).right(width);
        QString expected;
        for (qsizetype i = width - 2; i >= 0; i -= 2) {
            expected += h.mid(i, 2);
        }
        FUZZ_CHECK(field == expected, both);
    }
}

// Each entry pair is tried in all four combinations of width and notation, since the same value
// may be accepted in one and refused in another.
void checkEntries(const QString& address, const QString& value) {
    checkContact(address);
    checkRead(address);
    for (bool sixteenBit : {true, false}) {
        for (bool decimal : {true, false}) {
            checkWrite(address, value, sixteenBit, decimal);
        }
    }
}

// Two entries in one input: the address before the first NUL, the value after it.
void split(const QString& input, QString& first, QString& second) {
    // Without a NUL the whole input serves as both address and value. A leading NUL gives an empty
    // address, and any later NUL stays in the value.
    const qsizetype nul = input.indexOf(QChar(u'\0'));
    first = nul < 0 ? input : input.first(nul);
    second = nul < 0 ? input : input.sliced(nul + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const QString& input : {fuzz::Utf8(data, size), fuzz::Utf16(data, size)}) {
        QString address;
        QString value;
        split(input, address, value);
        checkEntries(address, value);
    }
    // The mode command takes no entry, so its two texts are the same for every input.
    for (bool run : {true, false}) {
        const Outcome mode = commands::switchMode(run);
        FUZZ_CHECK(!mode.refusal && mode.request, QString());
        checkRequest(*mode.request, RequestKind::Mode, 7, u"RM", 9);
        FUZZ_CHECK(mode.request->message.text == (run ? u"%01#RMR" : u"%01#RMP"),
                   mode.request->message.text);
    }
    return 0;
}
