#include "app/form1.h"
#include "app/ui/panelstyle.h"
#include "link/portmap.h"
#include "link/qserialdevice.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setStyle(new PanelStyle);
    DialogMessages messages;
    Form1 form(std::make_unique<comm::QSerialDevice>(), comm::ComPortDevice, messages);
    form.Load();
    form.show();
    return QApplication::exec();
}
