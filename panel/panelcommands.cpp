// The operator's commands of the main window: each button's slot turns the window's entries into
// a request (commands/), places it, or words its refusal; and the boxes that say how a command
// ended.
#include "panel/panelwindow.h"

#include "panel/plcinfowindow.h"
#include "wording/wording.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>

namespace panel {

using commands::ContactAction;

void PanelWindow::applyChosenTimeout() {
    scheduler.setReplyTimeout(ui.timeoutList->currentIndex() + 1);
}

void PanelWindow::switchToRun() {
    apply(commands::switchMode(true, scheduler.station()));
}

void PanelWindow::switchToProg() {
    apply(commands::switchMode(false, scheduler.station()));
}

QString PanelWindow::contactType() const {
    if (ui.contactXOption->isChecked()) {
        return QStringLiteral("X");
    }
    if (ui.contactYOption->isChecked()) {
        return QStringLiteral("Y");
    }
    return QStringLiteral("R");
}

void PanelWindow::setContact() {
    contactCommand(ContactAction::Set);
}

void PanelWindow::resetContact() {
    contactCommand(ContactAction::Reset);
}

void PanelWindow::queryContact() {
    contactCommand(ContactAction::Query);
}

void PanelWindow::contactCommand(ContactAction action) {
    apply(commands::contactCommand(action, contactType(), ui.contactAddress->text(),
                                   scheduler.station()));
}

void PanelWindow::readRegister() {
    apply(commands::readRegister(ui.registerAddress->text(), ui.bits16Option->isChecked(),
                                 scheduler.station()));
}

void PanelWindow::writeRegister() {
    apply(commands::writeRegister(ui.registerAddress->text(), ui.registerValue->text(),
                                  ui.bits16Option->isChecked(), ui.decimalOption->isChecked(),
                                  scheduler.station()));
}

void PanelWindow::showNetworkNote(const QString& note) {
    const QString title = wording::Wording::windowTitle();
    setWindowTitle(note.isEmpty() ? title : title + QStringLiteral(" — ") + note);
}

void PanelWindow::showMessage(const QString& text) {
    waitingMessages_.append(text);
    if (showingMessage_) {
        return; // the loop below shows it once the open box is closed
    }
    showingMessage_ = true;
    while (!waitingMessages_.isEmpty()) {
        messages_.information(this, waitingMessages_.takeFirst());
    }
    showingMessage_ = false;
}

void PanelWindow::apply(const commands::Outcome& outcome) {
    if (outcome.request && !scheduler.portOpen()) {
        // Refused now, not held for later: a command clicked long ago must not go out unseen
        // when a port comes.
        showMessage(wording::Wording::portNotOpen(ui.portList->currentText(),
                                                  wording::Wording::commandName(*outcome.request)));
        return;
    }
    if (outcome.refusal) {
        showMessage(wording::Wording::refusal(outcome.refusal->kind));
        if (outcome.refusal->focus) {
            switch (*outcome.refusal->focus) {
            case commands::Field::RegisterAddress:
                ui.registerAddress->setFocus();
                break;
            case commands::Field::RegisterValue:
                ui.registerValue->setFocus();
                break;
            case commands::Field::ContactAddress:
                ui.contactAddress->setFocus();
                break;
            }
        }
        return;
    }
    if (outcome.request && !scheduler.placeRequest(*outcome.request)) {
        showMessage(failureText(*outcome.request, exchange::Failure::QueueFull, 0));
    }
}

QString PanelWindow::failureText(const exchange::Request& request, exchange::Failure failure,
                                 int errorCode) const {
    return wording::Wording::failure(failure, wording::Wording::commandName(request),
                                     ui.portList->currentText(), errorCode,
                                     scheduler.replyTimeoutMs() / 1000);
}

void PanelWindow::reportFailure(const exchange::Request& request, exchange::Failure failure,
                                int errorCode) {
    if (request.ticket != 0) {
        emit remoteFailed(request, failure, errorCode);
        return;
    }
    if (request.kind == exchange::RequestKind::ReadStatus) {
        plcInfo_->takeFailure(request, failure, errorCode, scheduler.replyTimeoutMs() / 1000);
        return; // the view says it, not a box at every refresh
    }
    // What the last read or query showed belongs to another address, or to a state that may have
    // changed since: it must not stand beside this one.
    if (request.kind == exchange::RequestKind::ReadRegister) {
        ui.registerValue->clear();
    } else if (request.kind == exchange::RequestKind::QueryContact) {
        ui.contactLamp->setColor(QColor::fromRgb(ui::kQueryLampUnknown));
    }
    // Reports come from inside the handlers of the line and the timers. A modal box opened there
    // would hold the port's next replies back until it is closed (a serial port does not say
    // that data arrived while its own notice is being handled), so it opens from the event loop.
    QMetaObject::invokeMethod(
        this, [this, text = failureText(request, failure, errorCode)] { showMessage(text); },
        Qt::QueuedConnection);
}

} // namespace panel
