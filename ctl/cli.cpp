/*
 * Turns the words of a command line into an Invocation, or into one line that says what is wrong.
 * A first pass takes options and plain words in whatever order they come, checking each value as
 * it is met. The checks that need the whole line follow: which options go with which command, and
 * how many arguments it takes. The kCommands table serves both ends, giving the command for a
 * typed word and later the bounds on its arguments. Nothing here opens a port or a file.
 */
#include "ctl/cli.h"

#include "lineoptions/options.h"

#include <array>

namespace ctl {

namespace {

// One row for each command: the word typed for it and the inclusive bounds on its number of
// arguments.
struct CommandName {
    const char* name;
    Command command;
    int leastArguments;
    int mostArguments; // -1: no limit
};
// A Command without a row here cannot be typed, since the name is looked up only in this table. A
// new one also needs its place in usageText and in the "no command" line, which are written by
// hand.
constexpr std::array kCommands{
    CommandName{"read", Command::Read, 1, -1},    CommandName{"write", Command::Write, 2, 2},
    CommandName{"set", Command::Set, 1, 1},       CommandName{"reset", Command::Reset, 1, 1},
    CommandName{"run", Command::Run, 0, 0},       CommandName{"prog", Command::Prog, 0, 0},
    CommandName{"status", Command::Status, 0, 0}, CommandName{"find", Command::Find, 0, 0},
    CommandName{"watch", Command::Watch, 1, 1},   CommandName{"bridge", Command::Bridge, 0, 0},
};

// A whole number from least to most. toInt alone would accept "+5" or leading spaces, so the first
// character must be a digit. A number too large for int makes toInt fail and is refused rather
// than wrapped.
std::optional<int> readCount(QStringView text, int least, int most) {
    bool ok = false;
    const int n = text.toInt(&ok);
    if (!ok || text.isEmpty() || !text.front().isDigit() || n < least || n > most) {
        return std::nullopt;
    }
    return n;
}

// "A-B", 1 <= A <= B <= 99.
std::optional<std::pair<int, int>> readStations(QStringView text) {
    // Split at the first dash: "1-8" gives 1 and 8, while "5" has no dash and is refused. Equal
    // ends such as "4-4" pass and mean a single station.
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0) {
        return std::nullopt;
    }
    const auto a = lineoptions::readStation(text.first(dash));
    const auto b = lineoptions::readStation(text.sliced(dash + 1));
    if (!a || !b || *a > *b) {
        return std::nullopt;
    }
    return std::pair{*a, *b};
}

} // namespace

// The defaults and limits in this text are typed out, so a change to Invocation's defaults, to
// kLongestTimeoutSeconds or to the exit statuses has to be repeated here.
QString usageText() {
    return QStringLiteral(
        "Usage: fp0ctl [--port NAME] [--station N] [--baud B] [--timeout S] [--json] COMMAND "
        "[ARGS]\n"
        "\n"
        "  read ENTRY...             one line a value: NAME VALUE (DT100, WR3:h, DT30:f, SV0, T3, "
        "X1F)\n"
        "  write ENTRY VALUE         write in the entry's format, then read it back\n"
        "  set CONTACT, reset CONTACT  a contact on or off (X, Y or R and its address: R1F)\n"
        "  run, prog                 the PLC to RUN or PROG\n"
        "  status                    the PLC's model, mode, errors and scan time\n"
        "  find [--stations A-B]     the rate and station of a PLC on the port\n"
        "  watch LIST [--every MS] [--count N]  the cycle as CSV rows on stdout\n"
        "  bridge --mqtt URL [--watch LIST] [--ca FILE] [--password-file FILE]\n"
        "                            the cycle on an MQTT broker, and writes from it, until\n"
        "                            SIGINT or SIGTERM; URL mqtt://[USER[:PASSWORD]@]HOST[:PORT]/"
        "PREFIX\n"
        "                            or mqtts:// with --ca; the password also from FILE or\n"
        "                            FP0_MQTT_PASSWORD\n"
        "\n"
        "  --port NAME     a device path, Com1 to Com10 or tcp://HOST:PORT (default Com1)\n"
        "  --station N     the PLC's station, 1 to 99 (default 1)\n"
        "  --baud B        2400 to 115200 (default 9600); 8 data bits, odd parity, 1 stop bit\n"
        "  --timeout S     seconds to await a reply, 1 to 60 (default 1)\n"
        "  --gap MS        the pause between exchanges, 0 to 1000 ms (default 10)\n"
        "  --json          read, status and find answer in JSON\n"
        "\n"
        "Exit status: 0 done, 1 the PLC refused, 2 usage, 3 no reply or the port did not "
        "open,\n"
        "4 the broker refused the user or password.\n");
}

// The first fault ends the reading, and `error` is written only then. An option given twice keeps
// its last value.
std::optional<Invocation> readCommandLine(const QStringList& words, QString& error) {
    Invocation in;
    std::optional<Command> command;
    QString commandWord;
    const auto fail = [&](const QString& line) {
        error = line;
        return std::nullopt;
    };
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString& w = words[i];
        // The first plain word is the command and later ones are its arguments, in order: "write
        // DT100 -5" gives the arguments DT100 and -5. A bare "--" counts as a plain word too.
        if (!w.startsWith(QLatin1String("--")) || w == QLatin1String("--")) {
            // A value ("-5") is an argument: only "--NAME" is an option.
            if (!command) {
                for (const CommandName& c : kCommands) {
                    if (w == QLatin1String(c.name)) {
                        command = c.command;
                        commandWord = w;
                    }
                }
                if (!command) {
                    return fail(QStringLiteral("unknown command '%1'").arg(w));
                }
            } else {
                in.arguments << w;
            }
            continue;
        }
        QString name = w.sliced(2);
        std::optional<QString> value;
        // "--port=Com2" is cut at its first '=', so a value may itself hold more of them. The
        // value is copied out before truncate drops it from the name.
        if (const qsizetype eq = name.indexOf(u'='); eq >= 0) {
            value = name.sliced(eq + 1);
            name.truncate(eq);
        }
        const bool flag = name == QLatin1String("json") || name == QLatin1String("help") ||
                          name == QLatin1String("version");
        if (flag) {
            // "--json=" is refused as well: its value is empty but present.
            if (value) {
                return fail(QStringLiteral("--%1 takes no value").arg(name));
            }
            (name == QLatin1String("json")   ? in.json
             : name == QLatin1String("help") ? in.help
                                             : in.version) = true;
            continue;
        }
        // Without '=', the next word is the value whatever it looks like: "--port --json" makes
        // "--json" the port. Stepping i past it keeps it from being read again as a command or an
        // option.
        if (!value) {
            if (i + 1 >= words.size()) {
                return fail(QStringLiteral("--%1 needs a value").arg(name));
            }
            value = words[++i];
        }
        // Added to the end of a message after its own arg() calls, so a "%1" in what was typed is
        // not taken for a place marker.
        const QString bad = QStringLiteral(" (not '%1')").arg(*value);
        if (name == QLatin1String("port")) {
            const auto port = lineoptions::readPortTarget(*value);
            if (!port) {
                return fail(lineoptions::whatItTakes(u"port") + bad);
            }
            in.port = *port;
        } else if (name == QLatin1String("station")) {
            const auto n = lineoptions::readStation(*value);
            if (!n) {
                return fail(lineoptions::whatItTakes(u"station") + bad);
            }
            in.station = *n;
        } else if (name == QLatin1String("baud")) {
            const auto n = lineoptions::readBaud(*value);
            if (!n) {
                return fail(lineoptions::whatItTakes(u"baud") + bad);
            }
            in.baud = *n;
        } else if (name == QLatin1String("timeout")) {
            const auto n = readCount(*value, 1, kLongestTimeoutSeconds);
            if (!n) {
                return fail(QStringLiteral("--timeout takes seconds from 1 to %1")
                                .arg(kLongestTimeoutSeconds) +
                            bad);
            }
            in.timeoutSeconds = *n;
        } else if (name == QLatin1String("stations")) {
            in.stations = readStations(*value);
            if (!in.stations) {
                return fail(QStringLiteral("--stations takes A-B, stations from 1 to 99, A not "
                                           "above B") +
                            bad);
            }
        } else if (name == QLatin1String("every")) {
            const auto n = readCount(*value, 0, 86400000);
            if (!n) {
                return fail(QStringLiteral("--every takes milliseconds, 0 or more") + bad);
            }
            in.everyMs = *n;
        } else if (name == QLatin1String("count")) {
            in.count = readCount(*value, 1, 2147483647);
            if (!in.count) {
                return fail(QStringLiteral("--count takes a number of rows, 1 or more") + bad);
            }
        } else if (name == QLatin1String("gap")) {
            in.gapMs = lineoptions::readGap(*value);
            if (!in.gapMs) {
                return fail(lineoptions::whatItTakes(u"gap") + bad);
            }
        } else if (name == QLatin1String("mqtt") || name == QLatin1String("watch") ||
                   name == QLatin1String("ca") || name == QLatin1String("password-file")) {
            // An empty value is refused here because the checks after the loop take an empty
            // string to mean that the option was not given.
            if (value->isEmpty()) {
                return fail(QStringLiteral("--%1 needs a value").arg(name));
            }
            (name == QLatin1String("mqtt")    ? in.mqtt
             : name == QLatin1String("watch") ? in.watch
             : name == QLatin1String("ca")    ? in.caFile
                                              : in.passwordFile) = *value;
        } else {
            return fail(QStringLiteral("unknown option '--%1'").arg(name));
        }
    }
    // Help and version need no command, so they return before the checks on one; `command` then
    // keeps its default. A bad option anywhere on the line has already been refused.
    if (in.help || in.version) {
        return in;
    }
    if (!command) {
        return fail(QStringLiteral("no command (read, write, set, reset, run, prog, status, find, "
                                   "watch or bridge)"));
    }
    in.command = *command;
    if (in.stations && in.command != Command::Find) {
        return fail(QStringLiteral("--stations is for find"));
    }
    // The words are searched because the fields cannot tell: "--every 0" leaves everyMs at its
    // default of 0. Matching the start of the word also finds the "--every=100" form.
    const bool watchOption = std::any_of(words.begin(), words.end(), [](const QString& w) {
        return w.startsWith(QLatin1String("--every")) || w.startsWith(QLatin1String("--count"));
    });
    if (watchOption && in.command != Command::Watch) {
        return fail(QStringLiteral("--every and --count are for watch"));
    }
    // These four are known to be given by not being empty, which the loop ensures for each one it
    // accepts.
    const bool bridgeOption = !in.mqtt.isEmpty() || !in.watch.isEmpty() || !in.caFile.isEmpty() ||
                              !in.passwordFile.isEmpty();
    if (bridgeOption && in.command != Command::Bridge) {
        return fail(QStringLiteral("--mqtt, --watch, --ca and --password-file are for bridge"));
    }
    if (in.command == Command::Bridge && in.mqtt.isEmpty()) {
        return fail(QStringLiteral("bridge needs --mqtt URL"));
    }
    if (in.json && in.command != Command::Read && in.command != Command::Status &&
        in.command != Command::Find) {
        return fail(QStringLiteral("--json is for read, status and find"));
    }
    // Finds the command's row again, now for its bounds: "write DT100" has 1 argument where 2 are
    // the least, and "read" has no upper bound because its most is -1.
    for (const CommandName& c : kCommands) {
        if (c.command != in.command) {
            continue;
        }
        const auto n = in.arguments.size();
        if (n < c.leastArguments || (c.mostArguments >= 0 && n > c.mostArguments)) {
            // Both bounds 0 gets the plainer line: "status X" answers that status takes no
            // arguments.
            return fail(c.leastArguments == c.mostArguments && c.leastArguments == 0
                            ? QStringLiteral("%1 takes no arguments").arg(commandWord)
                            : QStringLiteral("%1: wrong number of arguments (try fp0ctl --help)")
                                  .arg(commandWord));
        }
    }
    return in;
}

} // namespace ctl
