#include "app/displaycheck.h"
#include "app/language.h"
#include "app/panelwindow.h"
#include "app/quitonsignals.h"
#include "app/trafficlog.h"
#include "app/ui/panelstyle.h"
#include "link/portmap.h"
#include "link/qserialdevice.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStyleFactory>

#include <cstdio>
#include <optional>

namespace {

struct Options {
    QString logFile;
    std::optional<Language> language; // --lang; otherwise the system's
};

// fp0panel's own options. --help, --version and a wrong command line are answered here, before
// any display is needed, with the exit status returned in `status`. Qt's own options (-style,
// -platform, ...) are let through to the application object.
std::optional<Options> readCommandLine(int& argc, char** argv, int& status) {
    QCoreApplication::setApplicationName(QStringLiteral("fp0panel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FP0PANEL_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Operator panel for one FP0 PLC on a serial port (MEWTOCOL-COM). Com n is "
                       "the device named by FP0PANEL_COMn, or the n-th serial port of the host."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    const QCommandLineOption log(
        QStringLiteral("log"),
        QStringLiteral("Append the traffic (frames sent, characters received, port events) to "
                       "<file>, one line each, stamped to the millisecond."),
        QStringLiteral("file"));
    parser.addOption(log);
    const QCommandLineOption lang(
        QStringLiteral("lang"),
        QStringLiteral("The window's language: zh (Chinese) or en (English). Without it, the "
                       "system's language: Chinese for a Chinese locale, or for C, POSIX or none; "
                       "English for any other."),
        QStringLiteral("zh|en"));
    parser.addOption(lang);
    for (const char* name : {"platform", "platformpluginpath", "platformtheme", "plugin",
                             "qwindowgeometry", "qwindowicon", "qwindowtitle", "session", "style",
                             "stylesheet", "display", "geometry", "title", "name"}) {
        QCommandLineOption qt(QString::fromLatin1(name), QString(), QStringLiteral("value"));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    for (const char* name : {"reverse", "widgetcount", "nograb", "dograb", "sync"}) {
        QCommandLineOption qt(QString::fromLatin1(name));
        qt.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(qt);
    }
    QStringList args;
    for (int i = 0; i < argc; ++i) {
        args << QString::fromLocal8Bit(argv[i]);
    }
    if (!parser.parse(args) || !parser.positionalArguments().isEmpty()) {
        const QString why = parser.errorText().isEmpty()
                                ? QStringLiteral("unexpected argument '%1'")
                                      .arg(parser.positionalArguments().value(0))
                                : parser.errorText();
        std::fprintf(stderr, "fp0panel: %s\nTry 'fp0panel --help'.\n", qUtf8Printable(why));
        status = 1;
        return std::nullopt;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")) || parser.isSet(version)) {
        // Answered by the parser, which prints and exits; it wants the application object for
        // the program's name and Qt's own options.
        const QCoreApplication app(argc, argv);
        parser.process(app);
    }
    Options options{parser.value(log), std::nullopt};
    if (parser.isSet(lang)) {
        options.language = languageNamed(parser.value(lang));
        if (!options.language) {
            std::fprintf(stderr, "fp0panel: --lang takes zh or en, not '%s'\n",
                         qUtf8Printable(parser.value(lang)));
            status = 2;
            return std::nullopt;
        }
    }
    return options;
}

} // namespace

int main(int argc, char* argv[]) {
    int status = 0;
    const std::optional<Options> options = readCommandLine(argc, argv, status);
    if (!options) {
        return status;
    }
    if (const QString problem = displayProblem(argc, argv); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(problem));
        return 1;
    }
    QString error;
    if (!startTrafficLog(options->logFile, error)) {
        std::fprintf(stderr, "fp0panel: %s\n", qUtf8Printable(error));
        return 1;
    }
    if (!QuitOnSignals::catchSignals()) {
        std::perror("fp0panel: cannot catch SIGTERM, SIGINT and SIGHUP");
        return 1;
    }
    // Qt's own event loop rather than glib's: nothing here needs glib's, and each of the
    // thirty-odd passes a second costs less without it. An explicit setting is left alone.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    QApplication app(argc, argv);
    useLanguage(chosenLanguage(options->language));
    const QuitOnSignals quitOnSignals;
    // Over the style in use (the platform's, or one chosen with -style or QT_STYLE_OVERRIDE).
    QApplication::setStyle(new PanelStyle(QStyleFactory::create(QApplication::style()->name())));
    DialogMessages messages;
    PanelWindow window(std::make_unique<serial::QSerialDevice>(), serial::comPortDevice, messages);
    window.start();
    if (quitOnSignals.caught()) {
        return 0; // during the box of a failed open, before the event loop ran
    }
    window.show();
    return QApplication::exec();
}
