#pragma once
// fp0ctl's command line: the line's options (read by the window's own readers), the command and
// its arguments. Pure: the words in, the invocation or one line of refusal out.

#include <QString>
#include <QStringList>
#include <optional>

namespace ctl {

enum class Command { Read, Write, Set, Reset, Run, Prog, Status, Find, Watch, Bridge };

struct Invocation {
    QString port = QStringLiteral("Com1");
    int station = 1;
    int baud = 9600;
    int timeoutSeconds = 1;
    bool json = false;
    Command command = Command::Status;
    QStringList arguments; // what follows the command, options taken out
    // find --stations A-B
    std::optional<std::pair<int, int>> stations;
    // watch --every MS --count N
    int everyMs = 0;
    std::optional<int> count;
    // bridge --mqtt URL [--watch LIST] [--ca FILE] [--password-file FILE]: read as given here,
    // the URL checked by the runner (it reads the files and the environment)
    QString mqtt;
    QString watch;
    QString caFile;
    QString passwordFile;
    // --gap MS: the pause between exchanges (the window's default unless given)
    std::optional<int> gapMs;
    bool help = false;
    bool version = false;
};

inline constexpr int kLongestTimeoutSeconds = 60;

// The invocation of the words after the program's name; nothing, with `error` one line, for a
// bad option, command or number of arguments.
std::optional<Invocation> readCommandLine(const QStringList& words, QString& error);

QString usageText();

} // namespace ctl
