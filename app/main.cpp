#include "app/panelwindow.h"
#include "app/ui/panelstyle.h"
#include "link/portmap.h"
#include "link/qserialdevice.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QStyleFactory>
#include <cstdio>

namespace {

// The program's own options. Qt's own (-style, -platform, ...) are QApplication's: it takes
// them out of argv before the full reading in main(), where the values of options are read.
void addOptions(QCommandLineParser& parser) {
    parser.setApplicationDescription(QStringLiteral(
        "Operator panel for one FP0 PLC on a serial port (9600 baud 8O1, station 01).\n"
        "Com n is the device named by FP0PANEL_COM<n> when that is set.\n"
        "Qt's own options are taken as well, e.g. -style NAME."));
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.addHelpOption();
    parser.addVersionOption();
}

// --help and --version are answered before any display is opened, so that they work where
// there is none (a build machine, a package check). Qt's own options are not known here:
// unknown options are left to the full reading.
void answerWithoutDisplay(int& argc, char** argv) {
    QCommandLineParser parser;
    addOptions(parser);
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    parser.parse(arguments);
    const bool version = parser.isSet(QStringLiteral("version"));
    if (!version && !parser.isSet(QStringLiteral("help"))) {
        return;
    }
    const QCoreApplication core(argc, argv); // the help text names the program from it
    if (version) {
        parser.showVersion(); // both exit
    }
    parser.showHelp();
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication::setApplicationName(QStringLiteral("fp0panel"));
    QCoreApplication::setApplicationVersion(QStringLiteral(FP0PANEL_VERSION));
    answerWithoutDisplay(argc, argv);
    // Qt's own event loop rather than glib's: nothing here needs glib's, and each of the
    // thirty-odd passes a second costs less without it. An explicit setting is left alone.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    QApplication app(argc, argv);
    QCommandLineParser parser;
    addOptions(parser);
    parser.process(app); // a wrong option ends here, with its message
    if (!parser.positionalArguments().isEmpty()) {
        std::fprintf(stderr, "fp0panel: unexpected argument '%s'\n",
                     qPrintable(parser.positionalArguments().first()));
        return 1;
    }
    // Over the style in use (the platform's, or one chosen with -style or QT_STYLE_OVERRIDE).
    QApplication::setStyle(new PanelStyle(QStyleFactory::create(QApplication::style()->name())));
    DialogMessages messages;
    PanelWindow window(std::make_unique<serial::QSerialDevice>(), serial::comPortDevice, messages);
    window.start();
    window.show();
    return QApplication::exec();
}
