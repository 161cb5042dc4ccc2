#pragma once
// Real message boxes on the screen; a watcher notes each one's text and presses its OK button
// once it is shown, as an operator would, so that a test never blocks inside the box's own event
// loop.

#include "panel/messages.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <QTimer>

struct AnsweredMessages : panel::DialogMessages {
    QStringList shown;
    QTimer watcher;
    AnsweredMessages() {
        watcher.setInterval(50);
        QObject::connect(&watcher, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible()) {
                shown << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        watcher.start();
    }
};
