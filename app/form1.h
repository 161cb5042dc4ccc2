#pragma once
// The window: its controls, the start-up sequence and the handlers of the operator's clicks.
// The exchange with the PLC lives in the scheduler; the window gives it what it shows and reads.

#include "app/messages.h"
#include "app/ui/controls.h"
#include "commands/commands.h"
#include "exchange/scheduler.h"
#include "link/commcontrol.h"

#include <QWidget>
#include <memory>

class Form1 : public QWidget, public exchange::ExchangeView {
    Q_OBJECT
public:
    Form1(std::unique_ptr<comm::SerialDevice> device, comm::CommControl::PortMap portMap,
          MessageSeam& messages, QWidget* parent = nullptr);
    ~Form1() override;

    // Start-up: fills the lists, opens Com1, sets the timeout and the options, starts polling.
    void Load();

    // Entry points, named after their controls.
    void Combo1Click();
    void Combo2Click();
    void Command1Click();
    void Command2Click();
    void Option8Click();
    void Option9Click();
    void Option10Click();
    void Command8Click();
    void Command7Click();
    void Command9Click();
    void Command5Click(int index);

    void OpenPort();
    void ShowReadValue(const QString& reply);
    void ShowContactState(const QString& reply);

    // ExchangeView
    void setLinkStatus(const QString& text) override;
    void setActivityLamp(bool on) override;
    bool sixteenBitSelected() const override;
    void showPoll(const exchange::PollDisplay& display) override;

    Controls ui;
    comm::CommControl fp0;
    exchange::Scheduler scheduler;
    exchange::ExchangeState& state; // the scheduler's record

    static const QColor LampOn;
    static const QColor LampOff;
    static const QColor ModeLit;

private:
    void contactCommand(commands::ContactAction action);
    void apply(const commands::Built& built);
    void setLamps(Lamp* const* lamps, const QList<bool>& on);
    static void setTextIfChanged(QLineEdit* box, const QString& text);

    MessageSeam& messages_;
};
