#pragma once
// The options of the line: which port, which station, what rate, what gap. Read from the command
// line (a bad value is one line on stderr and exit status 2, before any window) and from the
// settings file (a bad value there is the default and one line on stderr); both check a value
// with the same functions.

#include <QString>
#include <QStringList>
#include <QStringView>
#include <optional>

class QCommandLineParser;

namespace lineoptions {

struct LineOptions {
    std::optional<QString> port; // a device path, "tcp://HOST:PORT" or "Com1".."Com10"
    std::optional<int> station;
    std::optional<int> baud;
    std::optional<int> gapMs;
};

inline constexpr int kDefaultGapMs = 10;
inline constexpr int kLongestGapMs = 1000;

// Each value as its option takes it; nothing for a bad one.
std::optional<int> readStation(QStringView text); // 1..99
std::optional<int> readBaud(QStringView text);    // 2400, 4800, ... 115200
std::optional<int> readGap(QStringView text);     // 0..1000 ms
// The rates readBaud takes, slowest first.
QList<int> baudRates();
std::optional<QString> readPortTarget(QStringView text);
// Com n (1..10) of a port name "Com3" (any case), or 0.
int comNumber(QStringView target);

// What each option takes, for its line on stderr: "--station takes a station number 1-99".
QString whatItTakes(QStringView option);

// Adds --port, --station, --baud and --gap to the parser.
void addLineOptions(QCommandLineParser& parser);
// The values of a parsed command line; nothing, with `error` one line naming the option and what
// it takes, when one is bad.
std::optional<LineOptions> readLineOptions(const QCommandLineParser& parser, QString& error);

} // namespace lineoptions
