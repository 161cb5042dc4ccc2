/*
 * Carries the operator's clicks to the PLC and its replies back to the controls. A command button
 * builds a commands::Built, which apply() either reports as a refusal or hands to the scheduler as
 * a request. Replies to requests return through the two decoders set in the constructor, the
 * cyclic polls through showPoll(). Window and scheduler share one state record, which holds the
 * port flag, the contact choice and the write head. Load() has to follow construction, since it
 * fills the lists and starts the polling.
 */
#include "app/form1.h"

#include "exchange/kinds.h"
#include "link/openport.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using commands::ContactAction;

const QColor Form1::LampOn = QColor(192, 0, 0);
const QColor Form1::LampOff = QColor(224, 224, 224);
const QColor Form1::ModeLit = QColor(255, 0, 0);

// Members are built in the order the header declares them: the scheduler takes fp0, and state
// refers into the scheduler, so that order must be kept.
Form1::Form1(std::unique_ptr<comm::SerialDevice> device, comm::CommControl::PortMap portMap,
             MessageSeam& messages, QWidget* parent)
    : QWidget(parent), ui(buildControls(this)), fp0(std::move(device), std::move(portMap)),
      scheduler(fp0, *this), state(scheduler.state), messages_(messages) {
    connect(ui.Combo1, &QComboBox::activated, this, &Form1::Combo1Click);
    connect(ui.Combo2, &QComboBox::activated, this, &Form1::Combo2Click);
    connect(ui.Command1, &QPushButton::clicked, this, &Form1::Command1Click);
    connect(ui.Command2, &QPushButton::clicked, this, &Form1::Command2Click);
    connect(ui.Option8, &QRadioButton::clicked, this, &Form1::Option8Click);
    connect(ui.Option9, &QRadioButton::clicked, this, &Form1::Option9Click);
    connect(ui.Option10, &QRadioButton::clicked, this, &Form1::Option10Click);
    connect(ui.Command8, &QPushButton::clicked, this, &Form1::Command8Click);
    connect(ui.Command7, &QPushButton::clicked, this, &Form1::Command7Click);
    connect(ui.Command9, &QPushButton::clicked, this, &Form1::Command9Click);
    for (int i = 0; i < 2; ++i) {
        // i is captured by value, so each button keeps its own number after the loop has ended.
        connect(ui.Command5[i], &QPushButton::clicked, this, [this, i] { Command5Click(i); });
    }
    // Decoders are registered by request kind: the reply to a read ends in Text2, the reply to a
    // contact query in the lamp Shape8.
    scheduler.setDecoder(exchange::kinds::Read, [this](const QString& r) { ShowReadValue(r); });
    scheduler.setDecoder(exchange::kinds::Query, [this](const QString& r) { ShowContactState(r); });
}

Form1::~Form1() = default;

void Form1::Load() {
    for (int n = 1; n <= 10; ++n) {
        ui.Combo1->addItem(QStringLiteral("Com%1").arg(n));
    }
    for (int n = 1; n <= 10; ++n) {
        ui.Combo2->addItem(QString::number(n));
    }
    ui.Combo1->setCurrentIndex(0);
    // setCurrentIndex() does not emit activated, nor does setChecked() emit clicked, so the
    // start-up calls these handlers itself.
    Combo1Click();
    ui.Combo2->setCurrentIndex(0);
    Combo2Click();
    state.requestPending = false;
    ui.Option1->setChecked(true);
    ui.Option3->setChecked(true);
    ui.Option10->setChecked(true);
    Option10Click();
    // Polling starts only after the port, the timeout and the contact type have been set.
    scheduler.Timer1.start();
    scheduler.Timer2.stop();
}

void Form1::Combo1Click() {
    // The port counts as missing until the open succeeds: OpenPort() clears the flag on success
    // alone and leaves it set when it returns early.
    state.portMissing = true;
    OpenPort();
}

void Form1::OpenPort() {
    const int index = ui.Combo1->currentIndex();
    // The list counts from 0 and the Com numbers from 1, so index 0 asks for Com1. Set before the
    // open, the tooltip names the device even when opening fails.
    ui.Combo1->setToolTip(fp0.DevicePath(index + 1));
    if (const auto error = comm::OpenPortSteps(fp0, index)) {
        messages_.information(this, *error);
        return;
    }
    state.portMissing = false;
}

void Form1::Combo2Click() {
    scheduler.Combo2Click(ui.Combo2->currentIndex());
}

void Form1::Command1Click() {
    apply(commands::ModeCommand(true));
}
void Form1::Command2Click() {
    apply(commands::ModeCommand(false));
}

void Form1::Option8Click() {
    state.contactType = QStringLiteral("X");
}
void Form1::Option9Click() {
    state.contactType = QStringLiteral("Y");
}
void Form1::Option10Click() {
    state.contactType = QStringLiteral("R");
}

void Form1::Command8Click() {
    contactCommand(ContactAction::Set);
}
void Form1::Command7Click() {
    contactCommand(ContactAction::Reset);
}
void Form1::Command9Click() {
    contactCommand(ContactAction::Query);
}

void Form1::contactCommand(ContactAction action) {
    apply(commands::ContactCommand(action, state.contactType, ui.Text3->text()));
}

void Form1::Command5Click(int index) {
    // Button 0 reads the register given in Text1; button 1 writes the value in Text2 to it.
    if (index == 0) {
        apply(commands::ReadRegister(ui.Text1->text(), ui.Option3->isChecked()));
    } else {
        apply(commands::WriteRegister(ui.Text1->text(), ui.Text2->text(), ui.Option3->isChecked(),
                                      ui.Option1->isChecked()));
    }
}

// The order matters: the write head is stored even when the command is refused, the contact
// address only when it is not. A refusal places no request.
void Form1::apply(const commands::Built& built) {
    if (built.dtWriteHead) {
        state.dtWriteHead = *built.dtWriteHead;
    }
    if (built.refusal) {
        messages_.information(this, built.refusal->message);
        if (built.refusal->focus) {
            QLineEdit* const boxes[] = {ui.Text1, ui.Text2, ui.Text3};
            // The focus value serves as an array index, so its enumerators must run from 0 in the
            // order Text1, Text2, Text3.
            boxes[static_cast<int>(*built.refusal->focus)]->setFocus();
        }
        return;
    }
    if (built.contactAddress) {
        state.contactAddress = *built.contactAddress;
    }
    if (built.request) {
        scheduler.placeRequest(built.request->kind, built.request->text);
    }
}

void Form1::ShowReadValue(const QString& reply) {
    // The format follows the options as they stand when the reply arrives, not as they stood at
    // the click.
    ui.Text2->setText(
        commands::ReadValueText(reply, ui.Option3->isChecked(), ui.Option2->isChecked()));
}

void Form1::ShowContactState(const QString& reply) {
    // A reply that yields no state leaves the lamp as it was.
    if (const auto on = commands::ContactState(reply)) {
        ui.Shape8->setColor(*on ? LampOn : LampOff);
    }
}

void Form1::setLinkStatus(const QString& text) {
    if (ui.Label2->text() != text) {
        ui.Label2->setText(text);
        ui.Label2->adjustSize();
    }
}

void Form1::setActivityLamp(bool on) {
    ui.Shape4->setColor(on ? LampOn : LampOff);
}

bool Form1::sixteenBitSelected() const {
    return ui.Option3->isChecked();
}

void Form1::setTextIfChanged(QLineEdit* box, const QString& text) {
    // Polls repeat the same values all day; an unchanged box needs no repaint.
    if (box->text() != text) {
        box->setText(text);
        box->setCursorPosition(0); // a text wider than its box shows its start
    }
}

// The array must hold at least on.size() lamps. Lamps beyond a shorter list keep their colour.
void Form1::setLamps(Lamp* const* lamps, const QList<bool>& on) {
    for (qsizetype i = 0; i < on.size(); ++i) {
        lamps[i]->setColor(on[i] ? LampOn : LampOff);
    }
}

void Form1::showPoll(const exchange::PollDisplay& display) {
    setTextIfChanged(ui.Text6, display.text6);
    switch (display.step) {
    case 0:
        for (int i = 0; i < 5; ++i) {
            // value(i) gives an empty string past the end, so a short list clears the remaining
            // boxes.
            setTextIfChanged(ui.Text5[i], display.dtValues.value(i));
        }
        break;
    case 1:
        setLamps(ui.Shape3, display.lamps);
        break;
    case 2:
        setLamps(ui.Shape1, display.lamps);
        break;
    case 3:
        setLamps(ui.Shape2, display.lamps);
        break;
    default: {
        const QColor unlit = palette().color(QPalette::Base);
        // One of the two is lit at a time: run lights the first, otherwise the second.
        ui.Picture1[0]->setColor(display.run ? ModeLit : unlit);
        ui.Picture1[1]->setColor(display.run ? unlit : ModeLit);
        break;
    }
    }
}
