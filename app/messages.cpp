/*
 * Shows a message text to the operator in a modal box.
 */
#include "app/messages.h"

#include "app/wording.h"

#include <QMessageBox>
#include <QWidget>

MessageSeam::~MessageSeam() = default;

void DialogMessages::information(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, Wording::windowTitle(), text, QMessageBox::Ok, parent);
    // Blocks the caller in a nested event loop, so timers still fire meanwhile.
    box.exec();
}
