#include "panel/messages.h"

#include "wording/wording.h"

#include <QMessageBox>
#include <QWidget>

namespace panel {

MessageSeam::~MessageSeam() = default;

bool MessageSeam::question(QWidget*, const QString&) {
    return false;
}

void DialogMessages::information(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, wording::Wording::windowTitle(), text, QMessageBox::Ok,
                    parent);
    // Plain text always: a box may carry a device path, the device's own words or another
    // user's process name, none of which may turn into markup.
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool DialogMessages::question(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, wording::Wording::windowTitle(), text,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

} // namespace panel
