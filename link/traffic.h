#pragma once
// The traffic log: every frame sent, every run of characters received and the port's events, as
// lines of the logging category "fp0panel.traffic". Off unless enabled (fp0panel --log, or
// QT_LOGGING_RULES="fp0panel.traffic=true"); while it is off, a log call costs one flag test and
// its arguments are not evaluated.
//
// A line reads "<direction> <port> <text>": "tx" and "rx" for characters, the port being the
// device path the line opened, the text escaped by escapeTraffic(); "ev" for an event of the
// port, its text in words.

#include <QByteArray>
#include <QByteArrayView>
#include <QLoggingCategory>

namespace serial {

Q_DECLARE_LOGGING_CATEGORY(trafficLog)

// The bytes as one line of printable ASCII: CR as \r, LF as \n, a backslash as \\ and any other
// byte outside printable ASCII as \xHH.
QByteArray escapeTraffic(QByteArrayView bytes);

} // namespace serial
