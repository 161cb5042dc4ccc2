#pragma once
// What the PLC says of itself: the RT reply decoded (model, version, capacity, mode, errors), the
// RT frame to station EE (the address every PLC answers on a one-to-one line, whatever its own
// station) and the scan time in the special data registers. Pure: text in, values out.

#include "protocol/builders.h"
#include "protocol/reply.h"

#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>
#include <optional>

namespace protocol {

// The RT reply's data, in order: model code, version, program capacity, mode flags, link byte,
// error flags (one byte each, two hex digits), then the self-diagnostic code (a word, four hex
// digits, low byte first).
struct PlcStatus {
    int modelCode = 0;      // 0x40: FP0 C10/C14/C16, 0x41: C32, 0x42: T32
    int versionByte = 0;    // 0x25: version 2.5 (two decimal digits)
    int capacityK = 0;      // program capacity in k steps (two decimal digits: 0x10 is 10)
    int modeFlags = 0;      // ModeFlag bits
    int linkByte = 0;       // link units
    int errorFlags = 0;     // ErrorFlag bits
    int selfDiagnostic = 0; // the self-diagnostic error code, 0 for none
};

enum ModeFlag {
    kModeRun = 0x01,
    kModeTest = 0x02,
    kModeBreak = 0x04,
    kModeBreakEnabled = 0x08,
    kModeOutput = 0x10,
    kModeOneStep = 0x20,
    kModeMessage = 0x40,
    kModeRemote = 0x80,
};

// The error flags' bits as the public protocol manuals list them for the FP0.
enum class ErrorFlag {
    SelfDiagnostic = 0x01,
    Battery = 0x04,
    IoVerify = 0x08,
    Operation = 0x10,
};
// The listed flags, lowest bit first.
QList<ErrorFlag> errorFlagsIn(int errorFlags);
// The bits of errorFlags that no listed flag names.
int unlistedErrorBits(int errorFlags);

// The status in a normal RT reply; nothing for another reply or data that is not the status.
std::optional<PlcStatus> decodeStatus(QStringView reply);

// "FP0 C32" for a model code the FP0 has; empty for any other (the caller shows the code).
QString modelName(int modelCode);
// The model code as the reply carries it: "41".
QString modelCodeText(int modelCode);
// "2.5" of version byte 0x25.
QString versionText(int versionByte);

// The station every PLC answers on a one-to-one line.
inline constexpr QStringView kAnyStation = u"EE";
// RT to station EE. Its reply may name the PLC's own station or EE: see statusReplyIn.
QString readStatusOfAnyText();

struct AnyStationReply {
    std::optional<int> station; // the station the reply names; none for EE
    Reply reply;
};
// The first whole RT reply (or error reply) in `received` from any station or EE, with a correct
// check code: what a frame to station EE gets.
std::optional<AnyStationReply> statusReplyIn(QByteArrayView received);

// The special data registers of the scan time: current, least and most, in 0.1 ms.
inline constexpr int kScanTimeFirst = 9022;
inline constexpr int kScanTimeLast = 9024;
Message readScanTime(int station = 1);

} // namespace protocol
