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

#include <memory>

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
    showBeside(plcInfo_.get());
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
            const exchange::Finder::End end = finder->end();
            const QList<exchange::FoundPlc> found = finder->found();
            const int baud = finder->answeredBaud();
            const QString failed =
                end == exchange::Finder::End::PortFailed
                    ? wording::Wording::portError(com, device, finder->line().errorKind(),
                                                  finder->line().errorText(), baud,
                                                  finder->line().holder())
                    : QString();
            // Its own port is closed: it goes before the window's opens again.
            delete finder;
            switch (end) {
            case exchange::Finder::End::Found: {
                const exchange::FoundPlc f = found.first();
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
                reopenWithLine();
                return;
            case exchange::Finder::End::NoRate:
                reopenWithLine();
                showMessage(PlcInfoTexts::findNothing(port));
                return;
            case exchange::Finder::End::NoStation:
                reopenWithLine();
                showMessage(PlcInfoTexts::findNoStation(port, baud, protocol::kFirstStation,
                                                        protocol::kLastStation));
                return;
            case exchange::Finder::End::PortFailed:
                reopenWithLine();
                showMessage(failed);
                return;
            }
        },
        Qt::QueuedConnection);
    progress->show();
    // The port is let go between two exchanges, as a new line is taken up: closed under a frame,
    // the window would wait the whole timeout for a reply that cannot come.
    const auto begin = [this, finder, device, rates] {
        if (finder->over()) {
            return; // cancelled before it began
        }
        portKeeper.release();
        finder->start(device, rates, protocol::kFirstStation, protocol::kLastStation, false);
    };
    if (scheduler.outstanding().what == exchange::Scheduler::Outstanding::None) {
        begin();
        return;
    }
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(&scheduler, &exchange::Scheduler::tickFired, finder, [once, begin] {
        QObject::disconnect(*once);
        begin();
    });
    // With no gap the next frame goes out from the reply's handler: a gap of a millisecond
    // brings its tick back to the loop (the gap chosen returns with the port).
    if (scheduler.tickInterval() == 0) {
        scheduler.setTickInterval(1);
    }
}

} // namespace panel
