#pragma once
// Command frames: the command text, its check code and a carriage return. Text travels in the
// PC's multi-byte character set, GBK, so that the check code and the bytes on the wire agree.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace comm {

// Check code of a command text: the XOR of its character codes, in upper-case hex, at least two
// digits. A two-byte GBK code enters as one 16-bit value (lead byte high), so a text with such a
// character can get three or four digits.
QString FCS(QStringView text);

// The frame of a command text: text + FCS(text) + CR.
QString Frame(QStringView text);

// Conversions between window text and the bytes on the line.
QByteArray ToWire(QStringView text);
QString FromWire(const QByteArray& bytes);

} // namespace comm
