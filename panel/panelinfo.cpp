// The main window and what the PLC says of itself: the "PLC信息" view, the note beside the link
// status while the PLC reports an error, and "查找PLC…" of the port box.
#include "panel/panelwindow.h"

#include "exchange/finder.h"
#include "link/endpoint.h"
#include "link/portdevice.h"
#include "panel/plcinfowindow.h"
#include "wording/plcinfotexts.h"
#include "wording/wording.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QProgressDialog>

namespace panel {

using wording::PlcInfoTexts;

namespace {

// Calls `moved` whenever the watched control moves or changes size.
class FollowGeometry : public QObject {
public:
    FollowGeometry(QWidget* watched, std::function<void()> moved)
        : QObject(watched), moved_(std::move(moved)) {
        watched->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
            moved_();
        }
        return false;
    }

private:
    std::function<void()> moved_;
};

} // namespace

void PanelWindow::setUpPlcInfo() {
    plcInfo_ = std::make_unique<PlcInfoWindow>(
        [this](const exchange::Request& request) {
            if (!scheduler.portOpen()) {
                return PlcInfoTexts::portNotOpen(ui.portList->currentText());
            }
            return scheduler.placeRequest(request)
                       ? QString()
                       : PlcInfoTexts::failure(exchange::Failure::QueueFull, 0, 0);
        },
        [this] { return scheduler.station(); });
    plcInfoAction = new QAction(PlcInfoTexts::title(), this);
    plcInfoAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    plcInfoAction->setShortcutContext(Qt::WindowShortcut);
    connect(plcInfoAction, &QAction::triggered, this, &PanelWindow::showPlcInfo);
    insertAction(recordAction, plcInfoAction);
    findPlcAction = new QAction(PlcInfoTexts::findAction(), this);
    connect(findPlcAction, &QAction::triggered, this, &PanelWindow::findPlc);
    ui.portList->addAction(findPlcAction);

    // Beside the link status, in the room before the activity lamp; hidden while the PLC
    // reports no error.
    errorNote_ = new QLabel(PlcInfoTexts::errorNote(), ui.linkStatus->parentWidget());
    errorNote_->setObjectName(QStringLiteral("plcErrorNote"));
    QPalette red = errorNote_->palette();
    red.setColor(QPalette::WindowText, kLampOn);
    errorNote_->setPalette(red);
    QFont bold = errorNote_->font();
    bold.setBold(true);
    errorNote_->setFont(bold);
    errorNote_->adjustSize();
    errorNote_->hide();
    new FollowGeometry(ui.linkStatus, [this] { placeErrorNote(); });
    placeErrorNote();
}

void PanelWindow::showPlcInfo() {
    if (!plcInfo_->isVisible()) {
        placeBeside(plcInfo_.get());
    }
    plcInfo_->show();
    plcInfo_->raise();
    plcInfo_->activateWindow();
}

void PanelWindow::placeErrorNote() {
    const QRect status = ui.linkStatus->geometry();
    errorNote_->move(status.right() + status.height() / 2,
                     status.top() + (status.height() - errorNote_->height()) / 2);
}

void PanelWindow::showErrorNote(const protocol::PollDisplay& display) {
    const bool error = display.errorFlags != 0;
    if (error) {
        const QString detail =
            PlcInfoTexts::errorNoteDetail(display.errorFlags, display.selfDiagnostic);
        if (errorNote_->toolTip() != detail) {
            errorNote_->setToolTip(detail);
        }
    }
    if (errorNote_->isVisible() != error) {
        errorNote_->setVisible(error);
    }
}

void PanelWindow::findPlc() {
    if (findChild<QProgressDialog*>(QStringLiteral("findPlcProgress"))) {
        return;
    }
    const QString port = ui.portList->currentText();
    const int index = ui.portList->currentIndex();
    const int com = index < kTargetEntry ? index + 1 : 0;
    const QString device = com > 0 ? portKeeper.deviceOf(com) : port;
    if (device.isEmpty()) {
        showMessage(wording::Wording::noDevice(com, int(linklayer::hostPorts().size())));
        return;
    }
    // A network port's rate is its serial server's: only the stations are searched there.
    const QList<int> rates =
        linklayer::isTcpTarget(device) ? QList<int>{choices_.baud} : exchange::findRates();
    portKeeper.release();
    auto* finder = new exchange::Finder(std::make_unique<linklayer::PortDevice>(), this);
    auto* progress = new QProgressDialog(this);
    progress->setObjectName(QStringLiteral("findPlcProgress"));
    progress->setWindowTitle(PlcInfoTexts::findTitle());
    progress->setWindowModality(Qt::WindowModal);
    progress->setRange(0, 0);
    progress->setMinimumDuration(0);
    progress->setAutoClose(false);
    progress->setAutoReset(false);
    progress->setLabelText(PlcInfoTexts::findTrying(rates.first(), 0));
    connect(progress, &QProgressDialog::canceled, finder, &exchange::Finder::cancel);
    connect(finder, &exchange::Finder::trying, progress, [progress](int baud, int station) {
        progress->setLabelText(PlcInfoTexts::findTrying(baud, station));
    });
    connect(
        finder, &exchange::Finder::finished, this,
        [this, finder, progress, port, com, device] {
            progress->hide();
            progress->deleteLater();
            finder->deleteLater();
            const linklayer::Line& used = finder->line();
            switch (finder->end()) {
            case exchange::Finder::End::Found: {
                const exchange::FoundPlc f = finder->found().first();
                if (messages_.question(this,
                                       PlcInfoTexts::findFound(f.station, f.baud, f.modelCode))) {
                    choices_.station = f.station;
                    choices_.baud = f.baud;
                    if (settings_) {
                        settings_->saveLine(f.station, f.baud, choices_.gapMs);
                    }
                }
                reopenWithLine();
                return;
            }
            case exchange::Finder::End::Cancelled:
                openChosenPort();
                return;
            case exchange::Finder::End::NoRate:
                openChosenPort();
                showMessage(PlcInfoTexts::findNothing(port));
                return;
            case exchange::Finder::End::NoStation:
                openChosenPort();
                showMessage(PlcInfoTexts::findNoStation(
                    port, finder->answeredBaud(), protocol::kFirstStation, protocol::kLastStation));
                return;
            case exchange::Finder::End::PortFailed: {
                const QString text =
                    wording::Wording::portError(com, device, used.errorKind(), used.errorText(),
                                                finder->answeredBaud(), used.holder());
                openChosenPort();
                showMessage(text);
                return;
            }
            }
        },
        Qt::QueuedConnection);
    progress->show();
    finder->start(device, rates, protocol::kFirstStation, protocol::kLastStation, false);
}

} // namespace panel
