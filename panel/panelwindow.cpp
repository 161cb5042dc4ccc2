#include "panel/panelwindow.h"

#include "lineoptions/options.h"
#include "link/endpoint.h"
#include "panel/monitorwindow.h"
#include "panel/paintpacer.h"
#include "panel/plcinfowindow.h"
#include "panel/trendwindow.h"
#include "protocol/frame.h"
#include "protocol/reply.h"
#include "wording/historytexts.h"
#include "wording/wording.h"

#include <QFileInfo>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>

#include <utility>

namespace panel {

using commands::ContactAction;

const QColor PanelWindow::kLampOn = QColor(192, 0, 0);
const QColor PanelWindow::kLampOff = QColor(224, 224, 224);
const QColor PanelWindow::kModeLit = QColor(255, 0, 0);

PanelWindow::PanelWindow(std::unique_ptr<linklayer::LineDevice> device, PortMap portMap,
                         MessageSeam& messages, QWidget* parent)
    : QWidget(parent), ui(ui::buildControls(this)), line(std::move(device)), scheduler(line, *this),
      portKeeper(line, scheduler, std::move(portMap),
                 [this](const QString& text) {
                     if (reopeningInTick_) { // not inside the scheduler's tick: from the loop
                         QMetaObject::invokeMethod(
                             this, [this, text] { showMessage(text); }, Qt::QueuedConnection);
                     } else {
                         showMessage(text);
                     }
                 }),
      messages_(messages) {
    new PaintPacer(this, kShortestPaintMs);
    connect(&portKeeper, &PortKeeper::deviceChanged, this, &PanelWindow::refreshPortToolTips);
    connect(ui.portList, &QComboBox::activated, this, &PanelWindow::openChosenPort);
    connect(ui.portList, &QComboBox::activated, this, &PanelWindow::saveChosenPort);
    connect(ui.timeoutList, &QComboBox::activated, this, &PanelWindow::applyChosenTimeout);
    connect(ui.timeoutList, &QComboBox::activated, this, [this] {
        if (settings_) {
            settings_->saveTimeout(ui.timeoutList->currentIndex() + 1);
        }
    });
    for (QRadioButton* option : {ui.decimalOption, ui.hexOption, ui.bits16Option, ui.bits32Option,
                                 ui.contactXOption, ui.contactYOption, ui.contactROption}) {
        // clicked: the operator's own choice, not the window setting it at start.
        connect(option, &QRadioButton::clicked, this, &PanelWindow::saveOptions);
    }
    connect(ui.runButton, &QPushButton::clicked, this, &PanelWindow::switchToRun);
    connect(ui.progButton, &QPushButton::clicked, this, &PanelWindow::switchToProg);
    connect(ui.setButton, &QPushButton::clicked, this, &PanelWindow::setContact);
    connect(ui.resetButton, &QPushButton::clicked, this, &PanelWindow::resetContact);
    connect(ui.queryButton, &QPushButton::clicked, this, &PanelWindow::queryContact);
    connect(ui.registerButtons[0], &QPushButton::clicked, this, &PanelWindow::readRegister);
    connect(ui.registerButtons[1], &QPushButton::clicked, this, &PanelWindow::writeRegister);

    // Beside the layout, not in it: the context menu (right click) and Ctrl+T.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    trendAction = new QAction(tr("趋势"), this);
    trendAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    trendAction->setShortcutContext(Qt::WindowShortcut);
    connect(trendAction, &QAction::triggered, this, &PanelWindow::showTrend);
    monitorAction = new QAction(tr("监控表"), this);
    monitorAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    monitorAction->setShortcutContext(Qt::WindowShortcut);
    connect(monitorAction, &QAction::triggered, this, &PanelWindow::showMonitor);
    recordAction = new QAction(tr("记录到文件…"), this);
    connect(recordAction, &QAction::triggered, this, &PanelWindow::chooseRecordFile);
    stopRecordAction = new QAction(tr("停止记录"), this);
    stopRecordAction->setEnabled(false);
    connect(stopRecordAction, &QAction::triggered, &session, &history::Session::stopRecord);
    lineSettingsAction = new QAction(tr("通讯设置…"), this);
    connect(lineSettingsAction, &QAction::triggered, this, &PanelWindow::chooseLineSettings);
    auto* separator = new QAction(this);
    separator->setSeparator(true);
    addActions({trendAction, monitorAction, recordAction, stopRecordAction, separator,
                lineSettingsAction});
    ui.portList->setContextMenuPolicy(Qt::ActionsContextMenu);
    ui.portList->addAction(lineSettingsAction);
    // Between two exchanges: the tick fired and its frame not yet built.
    connect(&scheduler, &exchange::Scheduler::tickFired, this, [this] {
        if (std::exchange(linePending_, false)) {
            reopeningInTick_ = true;
            reopenWithLine();
            reopeningInTick_ = false;
        }
    });

    connect(&session, &history::Session::framesChanged, this, &PanelWindow::syncWatchedFrames);
    connect(&session, &history::Session::watchListChanged, this, &PanelWindow::watchListChanged);
    connect(&session, &history::Session::recordingChanged, this, &PanelWindow::showRecording);
    connect(&session, &history::Session::recordEnded, this, &PanelWindow::recordEnded);

    trend_ = std::make_unique<TrendWindow>(session, &scheduler);
    trend_->showMessage = [this](const QString& text) { showMessage(text); };
    monitor_ = std::make_unique<MonitorWindow>(
        session, [this](const commands::Outcome& outcome) { apply(outcome); },
        [this] { return scheduler.station(); });
    monitor_->showMessage = [this](const QString& text) { showMessage(text); };
    setUpPlcInfo();
}

PanelWindow::~PanelWindow() = default;

void PanelWindow::closeEvent(QCloseEvent* event) {
    // The trend and the monitor belong to this window: they do not keep the program running alone.
    trend_->close();
    monitor_->close();
    plcInfo_->close();
    QWidget::closeEvent(event);
}

void PanelWindow::placeBeside(QWidget* other) const {
    // Beside this window, not over it: with no window manager a new window opens at 0,0. On the
    // side with more room; where neither holds it whole, against the screen's edge, so that it
    // covers as little of this window as it can.
    const QRect mine = frameGeometry();
    if (!other->testAttribute(Qt::WA_Resized)) {
        other->adjustSize(); // its own size, not a new window's default, before it is placed
    }
    const QScreen* s = screen();
    const QRect room = s ? s->availableGeometry() : QRect(mine.topLeft(), QSize(1 << 16, 1 << 16));
    const int width = other->frameGeometry().width();
    const int right = room.right() - mine.right();
    const int left = mine.left() - room.left();
    const int x = right >= left ? std::min(mine.right() + 1, room.right() + 1 - width)
                                : std::max(mine.left() - width, room.left());
    other->move(x, std::max(room.top(), mine.top()));
}

void PanelWindow::showBeside(QWidget* other) const {
    if (!other->isVisible()) {
        placeBeside(other);
    }
    other->show();
    other->raise();
    other->activateWindow();
}

void PanelWindow::showTrend() {
    showBeside(trend_.get());
}

void PanelWindow::showMonitor() {
    showBeside(monitor_.get());
}

void PanelWindow::watchListChanged(const commands::WatchList& list) {
    if (settings_) {
        settings_->saveWatchList(list);
    }
}

void PanelWindow::syncWatchedFrames() {
    scheduler.setWatchedFrames(session.frameMessages());
}

void PanelWindow::showRecording(const QString& path) {
    recordAction->setEnabled(path.isEmpty());
    stopRecordAction->setEnabled(!path.isEmpty());
}

void PanelWindow::recordEnded(const QString& path, history::RecordEnd why,
                              const history::RecordFailure& failure) {
    switch (why) {
    case history::RecordEnd::WatchListChanged:
        showMessage(tr("监视列表已改变，记录文件 %1 的表头与之不符，记录已停止。如需继续记录，请"
                       "重新选择记录文件。")
                        .arg(path));
        break;
    case history::RecordEnd::WriteFailed:
        // From the event loop: a box opened here would hold the exchange's handler.
        QMetaObject::invokeMethod(
            this,
            [this, text = wording::HistoryTexts::recordStopped(path, failure)] {
                showMessage(text);
            },
            Qt::QueuedConnection);
        break;
    }
}

void PanelWindow::startRecordWithBox(const QString& path) {
    if (const history::RecordFailure failure = session.startRecord(path)) {
        showMessage(wording::HistoryTexts::recordNotOpened(path, failure));
    }
}

void PanelWindow::chooseRecordFile() {
    const QString path =
        QFileDialog::getSaveFileName(this, tr("记录到文件"), QString(), tr("CSV 文件 (*.csv)"),
                                     nullptr, QFileDialog::DontConfirmOverwrite);
    if (!path.isEmpty()) {
        startRecordWithBox(path);
    }
}

void PanelWindow::setChoices(const Choices& choices, bool portFromCommandLine) {
    choices_ = choices;
    portFromCommandLine_ = portFromCommandLine;
}

void PanelWindow::start() {
    for (int n = 1; n <= 10; ++n) {
        ui.portList->addItem(QStringLiteral("Com%1").arg(n));
    }
    // The port chosen: a Com n, a remembered adapter under whichever Com n it is now, or a target
    // of its own past the Com n entries.
    int chosen = 0;
    if (const int n = lineoptions::comNumber(choices_.port); n > 0) {
        chosen = n - 1;
    } else if (!choices_.port.isEmpty()) {
        chosen = kTargetEntry;
        if (!portFromCommandLine_ && !linklayer::isTcpTarget(choices_.port)) {
            for (int com = 1; com <= 10; ++com) {
                if (linklayer::sameDevice(portKeeper.deviceOf(com), choices_.port)) {
                    chosen = com - 1;
                    break;
                }
            }
        }
        if (chosen == kTargetEntry) {
            ui.portList->addItem(choices_.port);
        }
    }
    for (int n = 1; n <= 10; ++n) {
        ui.timeoutList->addItem(QString::number(n));
    }
    ui.timeoutList->setCurrentIndex(qBound(1, choices_.timeoutSeconds, 10) - 1);
    applyChosenTimeout();
    (choices_.decimal ? ui.decimalOption : ui.hexOption)->setChecked(true);
    (choices_.sixteenBit ? ui.bits16Option : ui.bits32Option)->setChecked(true);
    (choices_.contactType == u"X"   ? ui.contactXOption
     : choices_.contactType == u"Y" ? ui.contactYOption
                                    : ui.contactROption)
        ->setChecked(true);
    useLine();
    scheduler.start();
    // The port last: the box of a failed open may stay up, and the tries of the port and, once
    // it opens, the polls go on under it.
    ui.portList->setCurrentIndex(chosen);
    openChosenPort();
}

void PanelWindow::useLine() {
    scheduler.setStation(choices_.station);
    scheduler.setTickInterval(choices_.gapMs);
    linklayer::LineSettings settings;
    settings.baudRate = choices_.baud;
    portKeeper.setLineSettings(settings);
    if (const QString note = wording::Wording::baudNote(choices_.baud);
        ui.baudNote->text() != note) {
        ui.baudNote->setText(note);
        ui.baudNote->adjustSize();
    }
    // The station is named where the window names it anyway, in the line of contact information.
    ui.infoLine->setText(wording::Wording::contactLine(choices_.station));
    ui.infoLine->setCursorPosition(0);
}

void PanelWindow::chooseLineSettings() {
    if (auto* open = findChild<LineSettingsDialog*>()) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* dialog = new LineSettingsDialog(lineChoice(), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this, [this, dialog] { setLine(dialog->line()); });
    dialog->open();
}

void PanelWindow::setLine(const LineChoice& chosen) {
    choices_.station = chosen.station;
    choices_.baud = chosen.baud;
    choices_.gapMs = chosen.gapMs;
    if (settings_) {
        settings_->saveLine(chosen.station, chosen.baud, chosen.gapMs);
    }
    if (scheduler.outstanding().what == exchange::Scheduler::Outstanding::None) {
        reopenWithLine();
        return;
    }
    // Closed under a frame, the port would lose its reply, and the window would wait the whole
    // timeout for it. With no gap the next frame goes out from the reply's own handler, where the
    // port must not close: a gap of a millisecond brings that frame's tick back to the loop.
    linePending_ = true;
    if (scheduler.tickInterval() == 0) {
        scheduler.setTickInterval(1);
    }
}

void PanelWindow::reopenWithLine() {
    useLine();
    openChosenPort();
}

void PanelWindow::openChosenPort() {
    const int index = ui.portList->currentIndex();
    if (index >= kTargetEntry) {
        portKeeper.chooseTarget(ui.portList->currentText());
    } else {
        portKeeper.choose(index + 1);
    }
}

void PanelWindow::saveChosenPort() {
    const int index = ui.portList->currentIndex();
    if (!settings_ || (index >= kTargetEntry && portFromCommandLine_)) {
        return;
    }
    if (index >= kTargetEntry) {
        settings_->savePort(ui.portList->currentText());
        return;
    }
    // A USB adapter by its stable name, found again after a replug under whichever Com n.
    const QString stable = linklayer::stableDeviceName(portKeeper.device(), byIdFolder_);
    settings_->savePort(stable.isEmpty() ? QStringLiteral("Com%1").arg(index + 1) : stable);
}

void PanelWindow::saveOptions() {
    if (settings_) {
        settings_->saveNumberSystem(ui.decimalOption->isChecked());
        settings_->saveWidth(ui.bits16Option->isChecked());
        settings_->saveContactType(contactType());
    }
}

QString PanelWindow::portToolTip(const QString& entry, const QString& device,
                                 const linklayer::PortFacts& facts) {
    if (device.isEmpty()) {
        return entry;
    }
    QString text = entry == device ? device : entry + QStringLiteral(": ") + device;
    QStringList maker;
    for (const QString& fact : {facts.manufacturer, facts.serialNumber}) {
        if (!fact.isEmpty()) {
            maker << fact;
        }
    }
    if (!facts.description.isEmpty() || !maker.isEmpty()) {
        text += QStringLiteral(" — ") + facts.description;
        if (!maker.isEmpty()) {
            text += (facts.description.isEmpty() ? QString() : QStringLiteral(" ")) +
                    QStringLiteral("(") + maker.join(QStringLiteral(", ")) + QStringLiteral(")");
        }
    }
    return text;
}

void PanelWindow::refreshPortToolTips() {
    // What the host says of its ports now, looked up once for all entries.
    const QHash<QString, linklayer::PortFacts> facts = linklayer::hostPortFacts();
    const auto factsOf = [&](const QString& device) {
        const QString canonical = QFileInfo(device).canonicalFilePath();
        return facts.value(canonical.isEmpty() ? device : canonical, facts.value(device));
    };
    for (int i = 0; i < ui.portList->count(); ++i) {
        const QString entry = ui.portList->itemText(i);
        const QString device = i < kTargetEntry ? portKeeper.deviceOf(i + 1) : entry;
        ui.portList->setItemData(i, portToolTip(entry, device, factsOf(device)), Qt::ToolTipRole);
    }
    // The box: the device of the choice as the port keeper last resolved it, and the line.
    const QString entry = ui.portList->currentText();
    const auto lineWith = [&](const QString& port) {
        return wording::Wording::lineInUse(port, choices_.baud, choices_.station, choices_.gapMs,
                                           linklayer::isTcpTarget(entry));
    };
    ui.portList->setToolTip(
        lineWith(portToolTip(entry, portKeeper.device(), factsOf(portKeeper.device()))));
    // The status label has room for the status alone: the line goes in its tooltip.
    ui.linkStatus->setToolTip(lineWith(entry));
}

} // namespace panel
