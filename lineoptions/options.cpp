/*
 * Turns the text of the line's options into checked values and registers those options with Qt's
 * command line parser. Each read function judges the whole text of one value and gives nothing for
 * a bad one. addLineOptions must run before the parser parses its arguments and readLineOptions
 * after, because both look the options up by the same names. readLineOptions stops at the first
 * bad value and builds its error from whatItTakes.
 */
#include "lineoptions/options.h"

#include "link/endpoint.h"
#include "protocol/frame.h"

#include <QCommandLineParser>
#include <algorithm>
#include <array>

namespace lineoptions {

namespace {

// baudRates hands these out in this order, so they stay ascending. whatItTakes and addLineOptions
// spell the same rates out in their texts, which must change with this list.
constexpr std::array kBaudRates{2400, 4800, 9600, 19200, 38400, 57600, 115200};

// A plain decimal number: digits only, no sign, no spaces, not absurdly long.
std::optional<int> readNumber(QStringView text) {
    // Seven digits at most (9999999) keep toInt below from overflowing an int. Leading zeros count
    // towards the length: "0000001" reads as 1, one zero more is refused.
    if (text.isEmpty() || text.size() > 7 ||
        !std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; })) {
        return std::nullopt;
    }
    return text.toInt();
}

} // namespace

std::optional<int> readStation(QStringView text) {
    const auto n = readNumber(text);
    if (!n || *n < protocol::kFirstStation || *n > protocol::kLastStation) {
        return std::nullopt;
    }
    return n;
}

std::optional<int> readBaud(QStringView text) {
    const auto n = readNumber(text);
    // Only an exact rate passes: 9601 is refused, not rounded to 9600.
    if (!n || std::find(kBaudRates.begin(), kBaudRates.end(), *n) == kBaudRates.end()) {
        return std::nullopt;
    }
    return n;
}

QList<int> baudRates() {
    return {kBaudRates.begin(), kBaudRates.end()};
}

std::optional<int> readGap(QStringView text) {
    const auto n = readNumber(text);
    // No lower bound is needed here: readNumber refuses a sign, so the least value is 0.
    if (!n || *n > kLongestGapMs) {
        return std::nullopt;
    }
    return n;
}

int comNumber(QStringView target) {
    if (!target.startsWith(u"com", Qt::CaseInsensitive)) {
        return 0;
    }
    // The prefix test above makes sure of three characters, so the slice is in range. "COM" alone
    // leaves an empty text, which readNumber refuses; "com10" gives 10 and "com11" gives 0.
    const auto n = readNumber(target.sliced(3));
    return n && *n >= 1 && *n <= 10 ? *n : 0;
}

std::optional<QString> readPortTarget(QStringView text) {
    // A space at either end makes the trimmed text shorter and is refused; spaces inside a path
    // pass.
    if (text.trimmed().isEmpty() || text.trimmed().size() != text.size()) {
        return std::nullopt;
    }
    // The TCP test comes first because such a target holds "://" too and would fail the next test.
    // What is left is taken unchanged, with no check that a device is there.
    if (linklayer::isTcpTarget(text)) {
        if (!linklayer::parseTcpTarget(text)) {
            return std::nullopt;
        }
    } else if (text.contains(u"://")) {
        return std::nullopt; // another scheme: nothing opens it
    }
    return text.toString();
}

QString whatItTakes(QStringView option) {
    if (option == u"port") {
        return QStringLiteral("--port takes a device path, Com1 to Com10, or tcp://HOST:PORT "
                              "(HOST an IPv4 address, [IPv6] or a name; PORT 1-65535)");
    }
    if (option == u"station") {
        return QStringLiteral("--station takes a station number from 1 to 99");
    }
    if (option == u"baud") {
        return QStringLiteral("--baud takes one of 2400, 4800, 9600, 19200, 38400, 57600, 115200");
    }
    if (option == u"gap") {
        return QStringLiteral("--gap takes a pause in milliseconds from 0 to 1000");
    }
    return {};
}

void addLineOptions(QCommandLineParser& parser) {
    // The third argument names the option's value, and its presence is what makes the parser
    // expect one. The defaults stand only in the help texts: an option not given stays empty in
    // LineOptions.
    parser.addOption({QStringLiteral("port"),
                      QStringLiteral("Open <port> at start instead of the remembered port (Com1 "
                                     "the first time): a device path, Com1 to Com10, or "
                                     "tcp://HOST:PORT for a serial server."),
                      QStringLiteral("port")});
    parser.addOption({QStringLiteral("station"),
                      QStringLiteral("The PLC's station number, 1 to 99 (default 1)."),
                      QStringLiteral("n")});
    parser.addOption(
        {QStringLiteral("baud"),
         QStringLiteral("The line's rate: 2400, 4800, 9600 (default), 19200, 38400, 57600 or "
                        "115200 baud; 8 data bits, odd parity, 1 stop bit."),
         QStringLiteral("rate")});
    parser.addOption(
        {QStringLiteral("gap"),
         QStringLiteral("Milliseconds between the end of one exchange and the next "
                        "frame, 0 to 1000 (default 10, time for a slow converter to "
                        "turn the line round; 0 for a direct line or a fast converter: "
                        "a cycle a sixth shorter at 9600)."),
         QStringLiteral("ms")});
}

std::optional<LineOptions> readLineOptions(const QCommandLineParser& parser, QString& error) {
    LineOptions options;
    const auto bad = [&](const QString& option, const QString& value) {
        // Both places are filled in one call, so a "%1" or "%2" within the operator's value is
        // shown as typed and not replaced in turn.
        error = QStringLiteral("%1 (not '%2')").arg(whatItTakes(option), value);
        return std::nullopt;
    };
    // The last of a repeated option counts, as for Qt's own.
    const auto value = [&](const QString& name) { return parser.values(name).constLast(); };
    // isSet has to come before value, whose constLast needs a list that is not empty. Of "--baud
    // 9601 --baud 9600" only the 9600 is read, so the earlier bad value raises no error.
    if (parser.isSet(QStringLiteral("port"))) {
        const QString text = value(QStringLiteral("port"));
        options.port = readPortTarget(text);
        if (!options.port) {
            return bad(QStringLiteral("port"), text);
        }
    }
    // Each row ties an option's name to its reader and to the member that takes the result. A
    // further numeric option needs a row here, an entry in addLineOptions and a text in
    // whatItTakes.
    const struct {
        const char* name;
        std::optional<int> (*read)(QStringView);
        std::optional<int> LineOptions::*into;
    } numbers[] = {{"station", readStation, &LineOptions::station},
                   {"baud", readBaud, &LineOptions::baud},
                   {"gap", readGap, &LineOptions::gapMs}};
    for (const auto& n : numbers) {
        const QString name = QString::fromLatin1(n.name);
        if (!parser.isSet(name)) {
            continue;
        }
        const QString text = value(name);
        // A refused value, such as station 100, empties the member, and the test below then
        // returns the error; the partly filled options never reach the caller.
        options.*n.into = n.read(text);
        if (!(options.*n.into)) {
            return bad(name, text);
        }
    }
    return options;
}

} // namespace lineoptions
