// The operator commands built from arbitrary entries: every request that comes out is a clean
// command text of its exact length, and every entry ends in exactly one request or one refusal.

#include "fuzztext.h"

#include "commands/commands.h"
#include "exchange/kinds.h"
#include "protocol/frame.h"
#include "numtext/numtext.h"

#include <QByteArray>

#include <cmath>

namespace {

using commands::Built;
using commands::ContactAction;
using commands::Field;

void checkExactlyOne(const Built& b, QStringView entry) {
    FUZZ_CHECK(b.request.has_value() != b.refusal.has_value(), entry);
}

// A request text that goes into the slot, and the frame the scheduler makes of it.
void checkRequestText(const commands::Request& r, const QString& kind, qsizetype length) {
    FUZZ_CHECK(r.kind == kind, r.text);
    FUZZ_CHECK(r.text.size() == length, r.text);
    FUZZ_CHECK(r.text.startsWith(u"%01#"), r.text);
    FUZZ_CHECK(fuzz::IsPrintableAscii(r.text), r.text);
    const QString frame = protocol::frame(r.text);
    FUZZ_CHECK(frame.size() == length + 3 && frame.indexOf(u'\r') == length + 2, frame);
    FUZZ_CHECK(protocol::checkCode(r.text) == fuzz::AsciiCheckCode(r.text), r.text);
}

void checkAddressRefusal(const Built& b, Field focus, QStringView entry) {
    FUZZ_CHECK(b.refusal && b.refusal->message == commands::AddressMessage, entry);
    FUZZ_CHECK(b.refusal->focus == focus, entry);
}

void checkContact(QStringView text3) {
    const QString address = (QStringLiteral("0000") + text3.toString().toUpper()).right(4);
    for (ContactAction action : {ContactAction::Set, ContactAction::Reset, ContactAction::Query}) {
        for (const QString& type :
             {QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("R")}) {
            const Built b = commands::ContactCommand(action, type, text3);
            checkExactlyOne(b, text3);
            FUZZ_CHECK(!b.dtWriteHead, text3);
            if (text3.isEmpty() || b.refusal) {
                checkAddressRefusal(b, Field::Text3, text3);
                FUZZ_CHECK(!b.contactAddress, text3);
                continue;
            }
            FUZZ_CHECK(b.contactAddress == address, text3);
            switch (action) {
            case ContactAction::Query:
                checkRequestText(*b.request, exchange::kinds::Query, 13);
                FUZZ_CHECK(b.request->text == QStringLiteral("%01#RCP1") + type + address, text3);
                break;
            case ContactAction::Set:
                checkRequestText(*b.request, exchange::kinds::Set, 13);
                FUZZ_CHECK(b.request->text == QStringLiteral("%01#WCS") + type + address + u'1',
                           text3);
                break;
            case ContactAction::Reset:
                checkRequestText(*b.request, exchange::kinds::Reset, 13);
                FUZZ_CHECK(b.request->text == QStringLiteral("%01#WCS") + type + address + u'0',
                           text3);
                break;
            }
        }
        // The window never holds another type; whatever it is, nothing goes out.
        FUZZ_CHECK(!commands::ContactCommand(action, text3, text3).request || text3 == u"X" ||
                       text3 == u"Y" || text3 == u"R",
                   text3);
    }
}

QString fiveCharacters(double value) {
    return (QStringLiteral("00000") + numtext::decimalText(value)).right(5);
}

void checkRead(QStringView text1) {
    for (bool sixteenBit : {true, false}) {
        const Built b = commands::ReadRegister(text1, sixteenBit);
        checkExactlyOne(b, text1);
        FUZZ_CHECK(!b.contactAddress && !b.dtWriteHead, text1);
        if (text1.isEmpty() || b.refusal) {
            checkAddressRefusal(b, Field::Text1, text1);
            continue;
        }
        checkRequestText(*b.request, exchange::kinds::Read, 17);
        const double a = numtext::readNumber(text1);
        const QString first = fiveCharacters(a);
        const QString last = sixteenBit ? first : fiveCharacters(a + 1);
        FUZZ_CHECK(b.request->text == QStringLiteral("%01#RDD") + first + last, text1);
    }
}

bool hasControlCharacter(QStringView text) {
    for (QChar c : text) {
        if (c.unicode() < 0x20) {
            return true;
        }
    }
    return false;
}

void checkWrite(QStringView text1, QStringView text2, bool sixteenBit, bool decimal) {
    const Built b = commands::WriteRegister(text1, text2, sixteenBit, decimal);
    const QString both = text1.toString() + u'|' + text2.toString();
    checkExactlyOne(b, both);
    FUZZ_CHECK(!b.contactAddress, both);

    // The address is formed as for a read of the same width.
    const Built read = commands::ReadRegister(text1, sixteenBit);
    if (read.refusal) {
        checkAddressRefusal(b, Field::Text1, both);
        FUZZ_CHECK(!b.dtWriteHead, both);
        return;
    }
    FUZZ_CHECK(b.dtWriteHead == QStringLiteral("%01#WDD") + read.request->text.sliced(7), both);

    const double limit = sixteenBit ? 32767 : 2147483647;
    const double typed =
        numtext::readNumber(decimal ? text2.toString() : QStringLiteral("&H") + text2.toString());
    if (typed > limit) {
        FUZZ_CHECK(b.refusal, both);
    }
    if (b.refusal) {
        FUZZ_CHECK(b.refusal->message == commands::RangeMessage && !b.refusal->focus, both);
        // Only what cannot be sent as typed is refused beyond the limit test.
        FUZZ_CHECK(!decimal || typed > limit || hasControlCharacter(text2) ||
                       numtext::roundHalfEven(typed) < -2147483648.0,
                   both);
        return;
    }

    const qsizetype width = sixteenBit ? 4 : 8;
    checkRequestText(*b.request, exchange::kinds::Write, 17 + width);
    FUZZ_CHECK(b.request->text.startsWith(*b.dtWriteHead), both);
    const QString field = b.request->text.sliced(17);
    for (QChar c : field) {
        FUZZ_CHECK(fuzz::IsHexDigit(c), b.request->text);
    }

    // The field reads back, through the decoder of a read reply, as the value meant: the low 16
    // or 32 bits of the rounded decimal value, or the typed hex digits.
    const QString reply = QStringLiteral("%01$RD") + field + QStringLiteral("**\r");
    if (decimal) {
        const auto whole = static_cast<qint64>(numtext::roundHalfEven(typed));
        const qint64 expected =
            sixteenBit ? static_cast<qint16>(whole) : static_cast<qint32>(whole);
        FUZZ_CHECK(commands::ReadValueText(reply, sixteenBit, false) == QString::number(expected),
                   both);
    } else {
        const QString h = (QStringLiteral("00000000") + text2.toString().toUpper()).right(width);
        QString expected;
        for (qsizetype i = width - 2; i >= 0; i -= 2) {
            expected += h.mid(i, 2);
        }
        FUZZ_CHECK(field == expected, both);
    }
}

void checkEntries(const QString& text1, const QString& text2) {
    checkContact(text1);
    checkRead(text1);
    for (bool sixteenBit : {true, false}) {
        for (bool decimal : {true, false}) {
            checkWrite(text1, text2, sixteenBit, decimal);
        }
    }
}

// Two entries in one input: the address before the first NUL, the value after it.
void split(const QString& input, QString& first, QString& second) {
    const qsizetype nul = input.indexOf(QChar(u'\0'));
    first = nul < 0 ? input : input.first(nul);
    second = nul < 0 ? input : input.sliced(nul + 1);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    for (const QString& input : {fuzz::Utf8(data, size), fuzz::Utf16(data, size)}) {
        QString text1;
        QString text2;
        split(input, text1, text2);
        checkEntries(text1, text2);
    }
    for (bool run : {true, false}) {
        const Built mode = commands::ModeCommand(run);
        FUZZ_CHECK(!mode.refusal && mode.request, QString());
        checkRequestText(*mode.request, exchange::kinds::Mode, 7);
        FUZZ_CHECK(mode.request->text == (run ? u"%01#RMR" : u"%01#RMP"), mode.request->text);
    }
    return 0;
}
