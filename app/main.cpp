#include "app/displaycheck.h"
#include "app/quitonsignals.h"
#include "bridge/bridge.h"
#include "history/record.h"
#include "lineoptions/options.h"
#include "link/portdevice.h"
#include "link/portmap.h"
#include "panel/language.h"
#include "panel/panelwindow.h"
#include "panel/settings.h"
#include "panel/trafficlog.h"
#include "panel/trendwindow.h"
#include "panel/ui/panelstyle.h"
#include "wording/historytexts.h"
#include "wording/wording.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStyleFactory>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <unistd.h>

namespace {

struct Options {
    QString logFile;
    lineoptions::LineOptions line;
    std::optional<panel::Language> language;              // --lang; otherwise the system's
    std::optional<commands::WatchList> watch;             // --watch; otherwise the remembered list
    QString recordFile;                                   // --record
    bool trend = false;                                   // --trend
    bool monitor = false;                                 // --monitor
    std::optional<bridge::BrokerUrl> mqtt = std::nullopt; // --mqtt, with --ca and --password-file
    QString openFile; // --open: a record shown in the trend window
};

// fp0panel's own options. --help, --version and a wrong command line are answered here, before
// any display is needed, with the exit status returned in `status`. Qt's own options (-style,
// -platform, ...) are let through to the application object.
std::optional<Options> readCommandLine(int& argc, char** argv, int& status) {
    QCoreApplication::setApplicationName(QStringLiteral("fp0panel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FP0PANEL_VERSION));
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Operator panel for one FP0 PLC on a serial line or over TCP "
                       "(MEWTOCOL-COM). Com n is the device named by FP0PANEL_COMn, or the n-th "
                       "serial port of the host."));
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
    const QCommandLineOption watch(
        QStringLiteral("watch"),
        QStringLiteral(
            "Read these devices each cycle after the fixed polls, for the monitor table, "
            "the trend window and the record: entries separated by commas, each a "
            "device or a range of one area (contacts X1F R9013 L2A T3 C101; words WR3 "
            "DT100 LD5 FL7 SV0 EV0), words optionally :u :h :b :bcd, pairs of DT/LD/FL "
            ":d32 :u32 :h32 :f; for example DT100-DT103,DT200:h,X1F. Without it, the "
            "remembered list."),
        QStringLiteral("list"));
    parser.addOption(watch);
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("Write one CSV row per completed cycle to <file>, continuing a file with "
                       "the same header."),
        QStringLiteral("file"));
    parser.addOption(record);
    const QCommandLineOption trend(QStringLiteral("trend"),
                                   QStringLiteral("Open the trend window at start."));
    parser.addOption(trend);
    const QCommandLineOption monitor(QStringLiteral("monitor"),
                                     QStringLiteral("Open the monitor table at start."));
    parser.addOption(monitor);
    const QCommandLineOption open(
        QStringLiteral("open"),
        QStringLiteral("Open the trend window at start on the record <file> (one written by "
                       "--record or the trend window), in place of the live view."),
        QStringLiteral("file"));
    parser.addOption(open);
    const QCommandLineOption mqtt(
        QStringLiteral("mqtt"),
        QStringLiteral("Publish the cycle on an MQTT broker and take writes from it, beside the "
                       "window: mqtt://[USER[:PASSWORD]@]HOST[:PORT]/PREFIX, or mqtts:// with "
                       "--ca. The password may come from --password-file or FP0_MQTT_PASSWORD "
                       "instead."),
        QStringLiteral("url"));
    parser.addOption(mqtt);
    const QCommandLineOption ca(QStringLiteral("ca"),
                                QStringLiteral("The CA certificates of an mqtts:// broker."),
                                QStringLiteral("file"));
    parser.addOption(ca);
    const QCommandLineOption passwordFile(
        QStringLiteral("password-file"),
        QStringLiteral("The broker's password: the first line of <file>."), QStringLiteral("file"));
    parser.addOption(passwordFile);
    lineoptions::addLineOptions(parser);
    // Qt's own options, by hand: only QGuiApplication's constructor knows and removes them, and
    // it loads the platform plugin, which needs the display this parse must do without; Qt
    // offers no list of them. These are the ones QGuiApplication and QApplication take.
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
        std::fprintf(stderr, "fp0panel: %s (try 'fp0panel --help')\n", qUtf8Printable(why));
        status = 2;
        return std::nullopt;
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")) || parser.isSet(version)) {
        // Answered by the parser, which prints and exits; it wants the application object for
        // the program's name and Qt's own options.
        const QCoreApplication app(argc, argv);
        parser.process(app);
    }
    Options options{parser.value(log), {}, std::nullopt, std::nullopt, {}, false, false,
                    std::nullopt,      {}};
    if (parser.isSet(lang)) {
        options.language = panel::languageNamed(parser.value(lang));
        if (!options.language) {
            std::fprintf(stderr, "fp0panel: --lang takes zh or en, not '%s'\n",
                         qUtf8Printable(parser.value(lang)));
            status = 2;
            return std::nullopt;
        }
    }
    if (parser.isSet(watch)) {
        const commands::WatchParse parsed = commands::parseWatchList(parser.value(watch));
        if (!parsed.list) {
            std::fprintf(stderr, "fp0panel: --watch: %s\n",
                         qUtf8Printable(wording::HistoryTexts::watchRefusalLine(*parsed.refusal)));
            status = 2;
            return std::nullopt;
        }
        options.watch = parsed.list;
    }
    options.recordFile = parser.value(record);
    if (parser.isSet(record) && options.recordFile.isEmpty()) {
        std::fprintf(stderr, "fp0panel: --record takes a file name\n");
        status = 2;
        return std::nullopt;
    }
    if (parser.isSet(mqtt)) {
        bridge::UrlRefusal refusal{};
        options.mqtt =
            bridge::readBrokerUrl(parser.value(mqtt), parser.value(ca), parser.value(passwordFile),
                                  bridge::environmentPassword(), refusal);
        if (!options.mqtt) {
            std::fprintf(stderr, "fp0panel: --mqtt: %s\n",
                         qUtf8Printable(bridge::urlRefusalLine(refusal)));
            status = 2;
            return std::nullopt;
        }
    } else if (parser.isSet(ca) || parser.isSet(passwordFile)) {
        std::fprintf(stderr, "fp0panel: --ca and --password-file are for --mqtt\n");
        status = 2;
        return std::nullopt;
    }
    options.trend = parser.isSet(trend);
    options.monitor = parser.isSet(monitor);
    options.openFile = parser.value(open);
    if (parser.isSet(open) && options.openFile.isEmpty()) {
        std::fprintf(stderr, "fp0panel: --open takes a file name\n");
        status = 2;
        return std::nullopt;
    }
    QString bad;
    const std::optional<lineoptions::LineOptions> line = lineoptions::readLineOptions(parser, bad);
    if (!line) {
        std::fprintf(stderr, "fp0panel: %s\n", qUtf8Printable(bad));
        status = 2;
        return std::nullopt;
    }
    options.line = *line;
    return options;
}

// Some launchers and service managers start a program with fds 0-2 closed. The next descriptor
// opened (the log, the signal pipe, the X connection) would then be taken for stdin, stdout or
// stderr, and the first warning would go into it. /dev/null takes the free ones first. False if
// it cannot be opened: then nothing can be said either.
bool fillStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (::fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
            const int opened = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
            if (opened != fd) { // the lowest free number, so fd unless the open failed
                return false;
            }
        }
    }
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    if (!fillStandardDescriptors()) {
        return 1;
    }
    int status = 0;
    const std::optional<Options> options = readCommandLine(argc, argv, status);
    if (!options) {
        return status;
    }
    if (const QString problem = app::displayProblem(argc, argv); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(problem));
        return 1;
    }
    QString error;
    if (!panel::startTrafficLog(options->logFile, error)) {
        std::fprintf(stderr, "fp0panel: %s\n", qUtf8Printable(error));
        return 1;
    }
    if (!app::QuitOnSignals::catchSignals()) {
        std::perror("fp0panel: cannot catch SIGTERM, SIGINT and SIGHUP");
        return 1;
    }
    // Qt's own event loop rather than glib's: nothing here needs glib's, and each of the
    // thirty-odd passes a second costs less without it. An explicit setting is left alone.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    QApplication app(argc, argv);
    panel::useLanguage(panel::chosenLanguage(options->language));
    const app::QuitOnSignals quitOnSignals;
    // Over the style in use (the platform's, or one chosen with -style or QT_STYLE_OVERRIDE).
    QApplication::setStyle(
        new panel::ui::PanelStyle(QStyleFactory::create(QApplication::style()->name())));
    panel::DialogMessages messages;
    // The remembered choices, each option of the command line in its place for this run.
    panel::Settings settings;
    QStringList problems;
    panel::Choices choices = settings.load(problems);
    for (const QString& problem : problems) {
        std::fprintf(stderr, "fp0panel: %s\n", qUtf8Printable(problem));
    }
    const lineoptions::LineOptions& line = options->line;
    choices.port = line.port.value_or(choices.port);
    choices.station = line.station.value_or(choices.station);
    choices.baud = line.baud.value_or(choices.baud);
    choices.gapMs = line.gapMs.value_or(choices.gapMs);
    const commands::WatchList watchList = options->watch.value_or(choices.watch);
    // The record before any window: a file that cannot be written is refused like a bad option.
    std::unique_ptr<history::Record> record;
    if (!options->recordFile.isEmpty()) {
        history::Record::Opened opened = history::Record::open(options->recordFile, watchList);
        if (!opened.record) {
            std::fprintf(stderr, "fp0panel: --record: %s\n",
                         qUtf8Printable(wording::HistoryTexts::recordFailureLine(
                             options->recordFile, opened.failure)));
            return 2;
        }
        record = std::move(opened.record);
    }
    panel::PanelWindow window(std::make_unique<linklayer::PortDevice>(), linklayer::comPortDevice,
                              messages);
    window.setChoices(choices, line.port.has_value());
    // Before the settings: a list given on the command line is for this run, not written back.
    window.session.setWatchList(watchList);
    window.setSettings(&settings);
    window.session.takeRecord(std::move(record));
    // A record to look back at is read before the port opens: one that cannot be read is refused
    // like a bad option.
    if (!options->openFile.isEmpty()) {
        if (const history::RecordReadFailure failure =
                window.trend()->openRecord(options->openFile)) {
            std::fprintf(stderr, "fp0panel: --open: %s\n",
                         qUtf8Printable(wording::HistoryTexts::recordReadFailureLine(
                             options->openFile, failure)));
            return 2;
        }
    }
    // The plant network beside the window, on its cycle, before the first poll.
    std::unique_ptr<bridge::Bridge> plant;
    if (options->mqtt) {
        plant = std::make_unique<bridge::Bridge>(*options->mqtt, window.session, window.scheduler);
        bridge::Bridge* b = plant.get();
        const QString where = options->mqtt->where();
        QObject::connect(&window, &panel::PanelWindow::remoteReplied, b, &bridge::Bridge::heard);
        QObject::connect(&window, &panel::PanelWindow::remoteFailed, b, &bridge::Bridge::failed);
        QObject::connect(&window, &panel::PanelWindow::linkStatusChanged, b,
                         &bridge::Bridge::setLinkStatus);
        QObject::connect(b, &bridge::Bridge::brokerFailed, &window, [&window, where] {
            window.showNetworkNote(wording::Wording::brokerNote(where));
        });
        QObject::connect(b, &bridge::Bridge::brokerConnected, &window,
                         [&window] { window.showNetworkNote({}); });
        QObject::connect(b, &bridge::Bridge::credentialsRefused, &window, [&window, where] {
            window.showNetworkNote({});
            window.showNetworkBox(wording::Wording::brokerCredentialsRefused(where));
        });
        QString why;
        if (!plant->start(why)) {
            std::fprintf(stderr, "fp0panel: --mqtt: %s\n", qUtf8Printable(why));
            return 2;
        }
    }
    window.start();
    if (quitOnSignals.caught()) {
        return 0; // during the box of a failed open, before the event loop ran
    }
    window.show();
    if (options->monitor) {
        window.showMonitor();
    }
    if (options->trend || !options->openFile.isEmpty()) {
        window.showTrend();
    }
    const int exitStatus = QApplication::exec();
    if (plant) {
        plant->stop(); // "offline", then a clean disconnect
    }
    return exitStatus;
}
