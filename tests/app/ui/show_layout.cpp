// Shows the window's controls for a look by eye, or writes them to a PNG:
//   show_layout [-o file.png] [--lit]
// --lit fills the boxes and lights every other lamp, to see the running look.

#include "panel/ui/controls.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    QWidget window;
    panel::ui::Controls c = panel::ui::buildControls(&window);

    if (args.contains(QStringLiteral("--lit"))) {
        const QColor on(192, 0, 0), off(224, 224, 224);
        for (int i = 0; i < 16; ++i) {
            c.inputLamps[i]->setColor(i % 2 ? on : off);
            c.outputLamps[i]->setColor(i % 3 ? off : on);
        }
        for (int i = 0; i < 8; ++i) {
            c.relayLamps[i]->setColor(i % 2 ? off : on);
        }
        c.modeLamps[0]->setColor(QColor(255, 0, 0));
        c.activityLamp->setColor(on);
        c.contactLamp->setColor(off);
        for (int i = 0; i < 5; ++i) {
            c.registerBoxes[i]->setText(QString::number(-32768 + 16384 * i));
        }
        c.replyDataBox->setText(QStringLiteral("64003412FFFF0080FF7F"));
        c.linkStatus->setText(QStringLiteral("您的电脑没有此通讯口"));
        c.linkStatus->adjustSize();
        c.registerValue->setText(QStringLiteral("-2147483648"));
    }

    const qsizetype out = args.indexOf(QStringLiteral("-o"));
    if (out >= 0 && out + 1 < args.size()) {
        window.show();
        QTimer::singleShot(200, [&] {
            window.grab().save(args.at(out + 1));
            QApplication::quit();
        });
        return QApplication::exec();
    }
    window.show();
    return QApplication::exec();
}
