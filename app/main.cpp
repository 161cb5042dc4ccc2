#include "app/panelwindow.h"
#include "app/ui/panelstyle.h"
#include "link/portmap.h"
#include "link/qserialdevice.h"

#include <QApplication>
#include <QStyleFactory>

int main(int argc, char* argv[]) {
    // Qt's own event loop rather than glib's: nothing here needs glib's, and each of the
    // thirty-odd passes a second costs less without it. An explicit setting is left alone.
    if (qEnvironmentVariableIsEmpty("QT_NO_GLIB")) {
        qputenv("QT_NO_GLIB", "1");
    }
    QApplication app(argc, argv);
    // Over the style in use (the platform's, or one chosen with -style or QT_STYLE_OVERRIDE).
    QApplication::setStyle(new PanelStyle(QStyleFactory::create(QApplication::style()->name())));
    DialogMessages messages;
    PanelWindow window(std::make_unique<serial::QSerialDevice>(), serial::comPortDevice, messages);
    window.start();
    window.show();
    return QApplication::exec();
}
