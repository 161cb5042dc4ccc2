#include "app/messages.h"

#include <QMessageBox>
#include <QWidget>

MessageSeam::~MessageSeam() = default;

void DialogMessages::information(QWidget* parent, const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("松下PLC通讯"), text, QMessageBox::Ok,
                    parent);
    box.exec();
}
