// The main window as the exchange's view: the polls' values in the lamps and boxes, the replies
// to the operator's requests, the link status, and the cycle gathered for the record and the
// trend.
#include "panel/panelwindow.h"

#include "panel/plcinfowindow.h"
#include "panel/trendwindow.h"
#include "panel/ui/displaybox.h"
#include "panel/ui/lamp.h"
#include "wording/historytexts.h"
#include "wording/wording.h"

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <utility>

namespace panel {

void PanelWindow::showWatched(int frame, const std::optional<QList<quint16>>& words) {
    session.frame(frame, words, QDateTime::currentDateTimeUtc());
}

void PanelWindow::pollUnanswered(int step) {
    if (step < protocol::kFixedPolls) {
        showUnconfirmed(exchange::fixedPoll(scheduler.cycle()[std::size_t(step)].reads), true);
    }
    session.unanswered(step, QDateTime::currentDateTimeUtc());
}

void PanelWindow::watchedRefused(int frame, int errorCode) {
    session.refuseFrame(frame, errorCode);
}

void PanelWindow::showReply(const exchange::Request& request, const QString& reply) {
    if (request.ticket != 0) {
        emit remoteReplied(request);
        return;
    }
    switch (request.kind) {
    case exchange::RequestKind::ReadRegister:
        showReadValue(request, reply);
        break;
    case exchange::RequestKind::QueryContact:
        showContactState(reply);
        break;
    case exchange::RequestKind::ReadStatus:
        plcInfo_->takeReply(request, reply);
        break;
    case exchange::RequestKind::WriteRegister:
    case exchange::RequestKind::SetContact:
    case exchange::RequestKind::ResetContact:
    case exchange::RequestKind::Mode:
        break; // the reply only ends the exchange
    }
}

void PanelWindow::showReadValue(const exchange::Request& request, const QString& reply) {
    // The width chosen when the reply arrives; a one-register reply is 16 bits whatever is
    // chosen, since a second register is not in it.
    const bool sixteenBit =
        ui.bits16Option->isChecked() ||
        request.message.replyLength == protocol::readRegisters(0, 0).replyLength;
    ui.registerValue->setText(
        protocol::readValueText(reply, sixteenBit, ui.hexOption->isChecked()));
}

void PanelWindow::showContactState(const QString& reply) {
    if (const auto on = protocol::contactState(reply)) {
        ui.contactLamp->setColor(*on ? kLampOn : kLampOff);
    }
}

QString PanelWindow::linkStatusText(exchange::LinkStatus status) {
    return wording::Wording::linkStatus(status);
}

void PanelWindow::showUnconfirmed(protocol::FixedPoll poll, bool unconfirmed) {
    if (replyDataPoll_ == poll) {
        showReplyDataUnconfirmed(unconfirmed);
    }
    // Told at every reply: the boxes and lamps are visited only when their look changes.
    if (std::exchange(pollUnconfirmed_[static_cast<std::size_t>(poll)], unconfirmed) ==
        unconfirmed) {
        return;
    }
    const auto lamps = [unconfirmed](ui::Lamp* const* first, int count) {
        for (int i = 0; i < count; ++i) {
            first[i]->setUnconfirmed(unconfirmed);
        }
    };
    switch (poll) {
    case protocol::FixedPoll::Registers:
        for (QLineEdit* box : ui.registerBoxes) {
            ui::showUnconfirmed(box, unconfirmed);
        }
        break;
    case protocol::FixedPoll::Relays:
        lamps(ui.relayLamps, int(std::size(ui.relayLamps)));
        break;
    case protocol::FixedPoll::Inputs:
        lamps(ui.inputLamps, int(std::size(ui.inputLamps)));
        break;
    case protocol::FixedPoll::Outputs:
        lamps(ui.outputLamps, int(std::size(ui.outputLamps)));
        break;
    case protocol::FixedPoll::Status:
        lamps(ui.modeLamps, int(std::size(ui.modeLamps)));
        break;
    }
}

void PanelWindow::showReplyDataUnconfirmed(bool unconfirmed) {
    if (std::exchange(replyDataUnconfirmed_, unconfirmed) != unconfirmed) {
        ui::showUnconfirmed(ui.replyDataBox, unconfirmed);
    }
}

void PanelWindow::setLinkStatus(exchange::LinkStatus status) {
    using exchange::LinkStatus;
    if (status != LinkStatus::Ok && status != LinkStatus::Repeating) {
        // A wait that ended without its reply, or no port: what the PLC holds now is not known,
        // so nothing shown is confirmed until its own poll is answered again.
        for (const auto poll : {protocol::FixedPoll::Registers, protocol::FixedPoll::Relays,
                                protocol::FixedPoll::Inputs, protocol::FixedPoll::Outputs,
                                protocol::FixedPoll::Status}) {
            showUnconfirmed(poll, true);
        }
        errorNote_->hide(); // what the PLC reports is not known either
    }
    // Told at every reply: worded only when it changes.
    if (status == shownLinkStatus_) {
        return;
    }
    shownLinkStatus_ = status;
    emit linkStatusChanged(status);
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

void PanelWindow::setLamps(ui::Lamp* const* lamps, const QList<bool>& on) {
    for (qsizetype i = 0; i < on.size(); ++i) {
        lamps[i]->setColor(on[i] ? kLampOn : kLampOff);
    }
}

void PanelWindow::showPoll(const protocol::PollDisplay& display) {
    setTextIfChanged(ui.replyDataBox, display.replyData);
    replyDataPoll_ = display.poll;
    showUnconfirmed(display.poll, false); // the reply data box's too
    switch (display.poll) {
    case protocol::FixedPoll::Registers:
        for (int i = 0; i < protocol::kFixedRegisters; ++i) {
            setTextIfChanged(ui.registerBoxes[i], display.dtValues.value(i));
        }
        break;
    case protocol::FixedPoll::Relays:
        setLamps(ui.relayLamps, display.lamps);
        break;
    case protocol::FixedPoll::Inputs:
        setLamps(ui.inputLamps, display.lamps);
        break;
    case protocol::FixedPoll::Outputs:
        setLamps(ui.outputLamps, display.lamps);
        break;
    case protocol::FixedPoll::Status: {
        const QColor unlit = palette().color(QPalette::Base);
        ui.modeLamps[0]->setColor(display.run ? kModeLit : unlit);
        ui.modeLamps[1]->setColor(display.run ? unlit : kModeLit);
        showErrorNote(display);
        break;
    }
    }
    session.poll(display, QDateTime::currentDateTimeUtc());
}

} // namespace panel
