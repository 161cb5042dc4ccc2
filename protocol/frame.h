#pragma once
// The MEWTOCOL-COM frame, as this panel sends and reads it. Every frame is one line of text:
//
//   command  % 0 1 # C C d d d ... s s CR      C C   command code ("RD", "WC", ...)
//   reply    % 0 1 $ C C d d d ... s s CR      d ... data (its layout is the command's)
//   error    % 0 1 ! e e s s CR                e e   error code, two decimal digits
//            0 1 2 3 4 5 6 ...                  s s   check code of everything before it
//
// The offsets below count characters from 0. Text travels in the PC's multi-byte character set,
// GBK, so that the check code and the bytes on the wire agree.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace protocol {

inline constexpr char16_t kStart = u'%';
inline const QString kStation = QStringLiteral("01"); // the only PLC on the line
inline constexpr char16_t kCommandMark = u'#';
inline constexpr char16_t kNormalMark = u'$';
inline constexpr char16_t kErrorMark = u'!';
inline constexpr char16_t kEnd = u'\r';

inline constexpr qsizetype kStationAt = 1;
inline constexpr qsizetype kMarkAt = 3;
inline constexpr qsizetype kCodeAt = 4; // the command code, or an error reply's error code
inline constexpr qsizetype kCodeLength = 2;
inline constexpr qsizetype kDataAt = 6;
inline constexpr qsizetype kCheckLength = 2;
// "%01" + mark + code + check code + CR: a reply with no data, and every error reply.
inline constexpr int kBareReplyLength = 9;

// "%01#" + code + data: the command text that a frame carries.
QString commandText(QStringView code, QStringView data);

// Check code of a text: the XOR of its character codes, in upper-case hex, at least two digits.
// A two-byte GBK code enters as one 16-bit value (lead byte high), so a text with such a
// character can get three or four digits.
QString checkCode(QStringView text);

// The frame of a command text: text + its check code + CR.
QString frame(QStringView text);

// Conversions between text and the bytes on the line.
QByteArray toWire(QStringView text);
QString fromWire(const QByteArray& bytes);

} // namespace protocol
