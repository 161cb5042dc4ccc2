// The window in the language fp0panel would choose, with the same arguments and environment: it
// starts on a Com1 with no device (the port's box), refuses a read with no address (a refusal's
// box), and prints what the operator saw as one JSON object: the window's title and captions,
// each box's title, text and button, and the first entry of a text box's context menu.
#include "link/qserialdevice.h"
#include "panel/language.h"
#include "panel/panelwindow.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

int main(int argc, char* argv[]) {
    std::optional<panel::Language> option;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--lang") == 0) {
            option = panel::languageNamed(QString::fromLocal8Bit(argv[i + 1]));
        }
    }
    QApplication app(argc, argv);
    panel::useLanguage(panel::chosenLanguage(option));

    panel::DialogMessages messages;
    panel::PanelWindow window(
        std::make_unique<linklayer::QSerialDevice>(),
        [](int) { return QStringLiteral("/nonexistent/fp0-language-probe"); }, messages);
    QJsonArray boxes;
    // Each box is read and closed by its OK button, from the box's own event loop.
    QTimer answer;
    answer.setInterval(20);
    QObject::connect(&answer, &QTimer::timeout, [&boxes] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible() || box->button(QMessageBox::Ok) == nullptr) {
            return;
        }
        boxes.append(QJsonObject{{"title", box->windowTitle()},
                                 {"text", box->text()},
                                 {"button", box->button(QMessageBox::Ok)->text()}});
        box->button(QMessageBox::Ok)->click();
    });
    answer.start();
    window.start();
    window.show();
    window.ui.registerAddress->clear();
    window.readRegister();

    const std::unique_ptr<QMenu> menu(window.ui.registerAddress->createStandardContextMenu());
    const QJsonObject seen{{"title", window.windowTitle()},
                           {"run", window.ui.runButton->text()},
                           {"portCaption", window.ui.captions[66]->text()},
                           {"status", window.ui.linkStatus->text()},
                           {"boxes", boxes},
                           {"menu", menu->actions().value(0)
                                        ? menu->actions().value(0)->text().section(u'\t', 0, 0)
                                        : QString()}};
    std::fputs(QJsonDocument(seen).toJson(QJsonDocument::Compact).constData(), stdout);
    return 0;
}
