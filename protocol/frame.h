#pragma once
// The MEWTOCOL-COM frame, as this panel sends and reads it. Every frame is one line of text:
//
//   message  % 0 1 # C C d d d ... s s CR      C C   its code ("RD", "WC", ...)
//   reply    % 0 1 $ C C d d d ... s s CR      d ... data (its layout is the message's)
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
// The station number a frame goes to and its reply comes from: "%NN", 01 to 99.
inline constexpr int kDefaultStation = 1;
inline constexpr int kFirstStation = 1;
inline constexpr int kLastStation = 99;
// The station a frame carries for `station`: itself within 1..99, otherwise the default.
inline constexpr int validStation(int station) {
    return station >= kFirstStation && station <= kLastStation ? station : kDefaultStation;
}
inline constexpr qsizetype kStationLength = 2;
inline constexpr char16_t kCommandMark = u'#';
inline constexpr char16_t kNormalMark = u'$';
inline constexpr char16_t kErrorMark = u'!';
inline constexpr char16_t kEnd = u'\r';

inline constexpr qsizetype kStationAt = 1;
inline constexpr qsizetype kMarkAt = 3;
inline constexpr qsizetype kCodeAt = 4; // the message code, or an error reply's error code
inline constexpr qsizetype kCodeLength = 2;
inline constexpr qsizetype kDataAt = 6;
inline constexpr qsizetype kCheckLength = 2;
// "%NN" + mark + code + check code + CR: a reply with no data, and every error reply.
inline constexpr int kBareReplyLength = 9;

// The station's two digits ("07"); a number outside 1..99 is taken as the default station.
QString stationField(int station);

// "%NN#" + code + data: the message text that a frame to station NN carries.
QString commandText(QStringView code, QStringView data, int station = kDefaultStation);

// Check code of a text: the XOR of its character codes, in upper-case hex, at least two digits.
// A two-byte GBK code enters as one 16-bit value (lead byte high), so a text with such a
// character can get three or four digits.
QString checkCode(QStringView text);

// The frame of a message text: text + its check code + CR.
QString frame(QStringView text);

// Conversions between text and the bytes on the line.
QByteArray toWire(QStringView text);
QString fromWire(const QByteArray& bytes);

} // namespace protocol
