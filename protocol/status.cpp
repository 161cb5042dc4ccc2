/*
 * Turns the text of an RT reply into a PlcStatus and finds such a reply in raw received bytes.
 * statusReplyIn scans the text from one start character to the next, checks station, mark, length,
 * end and check code, and has decodeStatus confirm a normal reply before accepting it.
 * decodeStatus itself compares no check code, so a caller that passes it a reply directly must
 * have done that already. The small text functions turn the decoded numbers into what a user
 * reads. Nothing here keeps state between calls.
 */
#include "protocol/status.h"

#include "numtext/numtext.h"
#include "protocol/frame.h"

#include <algorithm>
#include <array>

namespace protocol {

namespace {

constexpr qsizetype kStatusDataLength = 16;

struct Model {
    int code;
    const char* name;
};
constexpr std::array kModels{Model{0x40, "FP0 C10/C14/C16"}, Model{0x41, "FP0 C32"},
                             Model{0x42, "FP0 T32"}};

// Two hex digits as a byte; -1 for anything else.
int byteAt(QStringView data, qsizetype at) {
    bool ok = false;
    const int v = data.sliced(at, 2).toInt(&ok, 16);
    return ok ? v : -1;
}

// A byte whose hex digits are read as decimal ones: the capacity 0x10 is 10 k steps.
int decimalDigits(int byte) {
    // 0x32 gives 3 * 10 + 2 = 32; a hex digit above 9 is not refused but carries over, so 0x1A
    // gives 20.
    return (byte >> 4) * 10 + (byte & 0xF);
}

} // namespace

QList<ErrorFlag> errorFlagsIn(int errorFlags) {
    QList<ErrorFlag> out;
    for (ErrorFlag f : {ErrorFlag::SelfDiagnostic, ErrorFlag::Battery, ErrorFlag::IoVerify,
                        ErrorFlag::Operation}) {
        if (errorFlags & static_cast<int>(f)) {
            out << f;
        }
    }
    return out;
}

int unlistedErrorBits(int errorFlags) {
    // Asking errorFlagsIn for all eight bits yields the listed mask, 0x01 | 0x04 | 0x08 | 0x10 =
    // 0x1D, so a flag added to that list drops out here too. For 0x23 the result is 0x22.
    int listed = 0;
    for (ErrorFlag f : errorFlagsIn(0xFF)) {
        listed |= static_cast<int>(f);
    }
    return errorFlags & 0xFF & ~listed;
}

std::optional<PlcStatus> decodeStatus(QStringView reply) {
    const qsizetype checkAt = reply.size() - 1 - kCheckLength;
    // The size test must stay first, because the indexing and slicing after it need a reply that
    // long. The last test demands exactly 16 characters between the header and the check code.
    if (reply.size() < kDataAt + kStatusDataLength || reply[kMarkAt] != kNormalMark ||
        reply.sliced(kCodeAt, kCodeLength) != u"RT" || checkAt - kDataAt != kStatusDataLength) {
        return std::nullopt;
    }
    const QStringView data = reply.sliced(kDataAt, kStatusDataLength);
    // toInt would also take a sign, as in "+5". With every character known to be a hex digit,
    // byteAt cannot return -1 below.
    if (!std::all_of(data.begin(), data.end(), numtext::isHexDigit)) {
        return std::nullopt;
    }
    PlcStatus s;
    s.modelCode = byteAt(data, 0);
    s.versionByte = byteAt(data, 2);
    s.capacityK = decimalDigits(byteAt(data, 4));
    s.modeFlags = byteAt(data, 6);
    s.linkByte = byteAt(data, 8);
    s.errorFlags = byteAt(data, 10);
    // The low byte comes first: "2D01" gives 0x2D | 0x01 << 8 = 0x012D.
    s.selfDiagnostic = byteAt(data, 12) | byteAt(data, 14) << 8;
    return s;
}

QString modelName(int modelCode) {
    for (const Model& m : kModels) {
        if (m.code == modelCode) {
            return QString::fromLatin1(m.name);
        }
    }
    return {};
}

QString modelCodeText(int modelCode) {
    return QStringLiteral("%1").arg(modelCode, 2, 16, QChar(u'0')).toUpper();
}

QString versionText(int versionByte) {
    return QStringLiteral("%1.%2").arg(versionByte >> 4).arg(versionByte & 0xF);
}

QString readStatusOfAnyText() {
    QString text(kStart);
    text += kAnyStation;
    text += kCommandMark;
    text += u"RT";
    return text;
}

std::optional<AnyStationReply> statusReplyIn(QByteArrayView received) {
    const QString text = fromWire(received.toByteArray());
    for (qsizetype at = text.indexOf(kStart); at >= 0; at = text.indexOf(kStart, at + 1)) {
        const QStringView rest = QStringView(text).sliced(at);
        // A later start character leaves even less text, so the search can end here.
        if (rest.size() < kBareReplyLength) {
            return std::nullopt;
        }
        const QStringView field = rest.sliced(kStationAt, kStationLength);
        std::optional<int> station;
        if (field != kAnyStation) {
            if (!numtext::isDecimalDigit(field[0]) || !numtext::isDecimalDigit(field[1])) {
                continue;
            }
            station = field.toInt();
        }
        const bool error = rest[kMarkAt] == kErrorMark;
        const qsizetype length =
            error ? kBareReplyLength : kDataAt + kStatusDataLength + kCheckLength + 1;
        // A normal reply cut short does not end the search, since a shorter error reply may still
        // follow.
        if ((!error && rest[kMarkAt] != kNormalMark) || rest.size() < length) {
            continue;
        }
        const QStringView reply = rest.first(length);
        const qsizetype checkAt = length - 1 - kCheckLength;
        const QStringView check = reply.sliced(checkAt, kCheckLength);
        const QStringView code = reply.sliced(kCodeAt, kCodeLength);
        // Two asterisks stand in for a check code and skip the comparison. An error reply must
        // carry a decimal code, which makes the toInt below succeed.
        if (reply.back() != kEnd || (check != u"**" && checkCode(reply.first(checkAt)) != check) ||
            (error ? !std::all_of(code.begin(), code.end(), numtext::isDecimalDigit)
                   : !decodeStatus(reply))) {
            continue;
        }
        AnyStationReply found{station, Reply{reply.toString(), std::nullopt}};
        if (error) {
            found.reply.errorCode = code.toInt();
        }
        return found;
    }
    return std::nullopt;
}

Message readScanTime(int station) {
    return readRegisters(kScanTimeFirst, kScanTimeLast, station);
}

} // namespace protocol
