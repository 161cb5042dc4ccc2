#include "app/panelwindow.h"

#include "app/wording.h"
#include "protocol/reply.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using commands::ContactAction;

const QColor PanelWindow::kLampOn = QColor(192, 0, 0);
const QColor PanelWindow::kLampOff = QColor(224, 224, 224);
const QColor PanelWindow::kModeLit = QColor(255, 0, 0);

PanelWindow::PanelWindow(std::unique_ptr<serial::SerialDevice> device, PortMap portMap,
                         MessageSeam& messages, QWidget* parent)
    : QWidget(parent), ui(buildControls(this)), line(std::move(device)), scheduler(line, *this),
      portKeeper(line, scheduler, std::move(portMap),
                 [this](const QString& text) { showMessage(text); }),
      messages_(messages) {
    connect(&portKeeper, &PortKeeper::deviceChanged, ui.portList, &QWidget::setToolTip);
    connect(ui.portList, &QComboBox::activated, this, &PanelWindow::openChosenPort);
    connect(ui.timeoutList, &QComboBox::activated, this, &PanelWindow::applyChosenTimeout);
    connect(ui.runButton, &QPushButton::clicked, this, &PanelWindow::switchToRun);
    connect(ui.progButton, &QPushButton::clicked, this, &PanelWindow::switchToProg);
    connect(ui.setButton, &QPushButton::clicked, this, &PanelWindow::setContact);
    connect(ui.resetButton, &QPushButton::clicked, this, &PanelWindow::resetContact);
    connect(ui.queryButton, &QPushButton::clicked, this, &PanelWindow::queryContact);
    connect(ui.registerButtons[0], &QPushButton::clicked, this, &PanelWindow::readRegister);
    connect(ui.registerButtons[1], &QPushButton::clicked, this, &PanelWindow::writeRegister);
}

PanelWindow::~PanelWindow() = default;

void PanelWindow::start() {
    for (int n = 1; n <= 10; ++n) {
        ui.portList->addItem(QStringLiteral("Com%1").arg(n));
    }
    for (int n = 1; n <= 10; ++n) {
        ui.timeoutList->addItem(QString::number(n));
    }
    ui.timeoutList->setCurrentIndex(0);
    applyChosenTimeout();
    ui.decimalOption->setChecked(true);
    ui.bits16Option->setChecked(true);
    ui.contactROption->setChecked(true);
    scheduler.start();
    // The port last: the box of a failed open may stay up, and the tries of the port and, once
    // it opens, the polls go on under it.
    ui.portList->setCurrentIndex(0);
    openChosenPort();
}

void PanelWindow::openChosenPort() {
    portKeeper.choose(ui.portList->currentIndex() + 1);
}

void PanelWindow::applyChosenTimeout() {
    scheduler.setReplyTimeout(ui.timeoutList->currentIndex() + 1);
}

void PanelWindow::switchToRun() {
    apply(commands::switchMode(true));
}
void PanelWindow::switchToProg() {
    apply(commands::switchMode(false));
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
    apply(commands::contactCommand(action, contactType(), ui.contactAddress->text()));
}

void PanelWindow::readRegister() {
    apply(commands::readRegister(ui.registerAddress->text(), ui.bits16Option->isChecked()));
}

void PanelWindow::writeRegister() {
    apply(commands::writeRegister(ui.registerAddress->text(), ui.registerValue->text(),
                                  ui.bits16Option->isChecked(), ui.decimalOption->isChecked()));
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
        showMessage(
            Wording::portNotOpen(ui.portList->currentText(), commandName(*outcome.request)));
        return;
    }
    if (outcome.refusal) {
        showMessage(Wording::refusal(outcome.refusal->kind));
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
    if (outcome.request) {
        scheduler.placeRequest(*outcome.request);
    }
}

void PanelWindow::showReply(const protocol::Request& request, const QString& reply) {
    switch (request.kind) {
    case protocol::RequestKind::ReadRegister:
        showReadValue(request, reply);
        break;
    case protocol::RequestKind::QueryContact:
        showContactState(reply);
        break;
    case protocol::RequestKind::WriteRegister:
    case protocol::RequestKind::SetContact:
    case protocol::RequestKind::ResetContact:
    case protocol::RequestKind::Mode:
        break; // the reply only ends the exchange
    }
}

void PanelWindow::showReadValue(const protocol::Request& request, const QString& reply) {
    // The width chosen when the reply arrives; a one-register reply is 16 bits whatever is
    // chosen, since a second register is not in it.
    const bool sixteenBit =
        ui.bits16Option->isChecked() ||
        request.command.replyLength == protocol::readRegisters(0, 0).replyLength;
    ui.registerValue->setText(
        protocol::readValueText(reply, sixteenBit, ui.hexOption->isChecked()));
}

QString PanelWindow::commandName(const protocol::Request& request) {
    return Wording::commandName(request);
}

QString PanelWindow::failureText(const protocol::Request& request, exchange::Failure failure,
                                 int errorCode) const {
    return Wording::failure(failure, commandName(request), ui.portList->currentText(), errorCode,
                            scheduler.replyTimeoutMs() / 1000);
}

void PanelWindow::reportFailure(const protocol::Request& request, exchange::Failure failure,
                                int errorCode) {
    // Reports come from inside the handlers of the line and the timers. A modal box opened there
    // would hold the port's next replies back until it is closed (a serial port does not say
    // that data arrived while its own notice is being handled), so it opens from the event loop.
    QMetaObject::invokeMethod(
        this, [this, text = failureText(request, failure, errorCode)] { showMessage(text); },
        Qt::QueuedConnection);
}

void PanelWindow::showContactState(const QString& reply) {
    if (const auto on = protocol::contactState(reply)) {
        ui.contactLamp->setColor(*on ? kLampOn : kLampOff);
    }
}

QString PanelWindow::linkStatusText(exchange::LinkStatus status) {
    return Wording::linkStatus(status);
}

void PanelWindow::setLinkStatus(exchange::LinkStatus status) {
    const QString text = linkStatusText(status);
    if (ui.linkStatus->text() != text) {
        ui.linkStatus->setText(text);
        ui.linkStatus->adjustSize();
    }
}

void PanelWindow::setActivityLamp(bool on) {
    ui.activityLamp->setColor(on ? kLampOn : kLampOff);
}

void PanelWindow::setTextIfChanged(QLineEdit* box, const QString& text) {
    // Polls repeat the same values all day; an unchanged box needs no repaint.
    if (box->text() != text) {
        box->setText(text);
        box->setCursorPosition(0); // a text wider than its box shows its start
    }
}

void PanelWindow::setLamps(Lamp* const* lamps, const QList<bool>& on) {
    for (qsizetype i = 0; i < on.size(); ++i) {
        lamps[i]->setColor(on[i] ? kLampOn : kLampOff);
    }
}

void PanelWindow::showPoll(const protocol::PollDisplay& display) {
    setTextIfChanged(ui.replyDataBox, display.replyData);
    switch (display.step) {
    case 0:
        for (int i = 0; i < 5; ++i) {
            setTextIfChanged(ui.registerBoxes[i], display.dtValues.value(i));
        }
        break;
    case 1:
        setLamps(ui.relayLamps, display.lamps);
        break;
    case 2:
        setLamps(ui.inputLamps, display.lamps);
        break;
    case 3:
        setLamps(ui.outputLamps, display.lamps);
        break;
    default: {
        const QColor unlit = palette().color(QPalette::Base);
        ui.modeLamps[0]->setColor(display.run ? kModeLit : unlit);
        ui.modeLamps[1]->setColor(display.run ? unlit : kModeLit);
        break;
    }
    }
}
