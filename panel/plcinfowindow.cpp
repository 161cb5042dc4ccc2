/*
 * Builds a form of labels and refills it from two PLC reads, status and scan time, placed together
 * on each timer tick while the window is visible. The window sends nothing itself: refresh() hands
 * the requests to the place callback, and the outcomes come back through takeReply() or
 * takeFailure(). Both end in settled(), which counts the pair down in awaited_ and writes the
 * state line once the last read has ended. An outcome that never reached either method would leave
 * awaited_ above zero and stop further reads.
 */
#include "panel/plcinfowindow.h"

#include "protocol/decode.h"
#include "protocol/status.h"
#include "wording/plcinfotexts.h"

#include <QFormLayout>
#include <QLabel>
#include <QTime>
#include <QVBoxLayout>

namespace panel {

using wording::PlcInfoTexts;

PlcInfoWindow::PlcInfoWindow(Place place, std::function<int()> station, QWidget* parent)
    : QWidget(parent), place_(std::move(place)), station_(std::move(station)) {
    setObjectName(QStringLiteral("plcInfoWindow"));
    setWindowTitle(PlcInfoTexts::title());
    const wording::PlcInfoCaptions c = PlcInfoTexts::captions();
    auto* form = new QFormLayout;
    // These object names are the keys value() looks up, so a name changed here must change in
    // takeReply() and takeFailure() too.
    const std::pair<const char*, QString> rows[] = {
        {"modelValue", c.model},       {"modelCodeValue", c.modelCode},
        {"versionValue", c.version},   {"capacityValue", c.capacity},
        {"modeValue", c.mode},         {"remoteValue", c.remote},
        {"errorsValue", c.errors},     {"selfDiagnosticValue", c.selfDiagnostic},
        {"scanTimeValue", c.scanTime},
    };
    for (const auto& [name, caption] : rows) {
        auto* v = new QLabel(PlcInfoTexts::nothingRead(), this);
        v->setObjectName(QLatin1String(name));
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addRow(caption, v);
    }
    readState_ = new QLabel(this);
    readState_->setObjectName(QStringLiteral("readState"));
    readState_->setWordWrap(true);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(readState_);
    setMinimumWidth(360);
    timer_.setInterval(kRefreshMs);
    connect(&timer_, &QTimer::timeout, this, &PlcInfoWindow::refresh);
}

PlcInfoWindow::~PlcInfoWindow() = default;

exchange::Request PlcInfoWindow::statusRequest(int station) {
    return {exchange::RequestKind::ReadStatus, protocol::readStatus(station), QStringLiteral("RT")};
}

exchange::Request PlcInfoWindow::scanTimeRequest(int station) {
    return {exchange::RequestKind::ReadStatus, protocol::readScanTime(station),
            QStringLiteral("DT%1-DT%2").arg(protocol::kScanTimeFirst).arg(protocol::kScanTimeLast)};
}

// Gives null for a name no label carries; the callers here use the result unchecked.
QLabel* PlcInfoWindow::value(const char* objectName) const {
    return findChild<QLabel*>(QLatin1String(objectName));
}

void PlcInfoWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    timer_.start();
    // The timer's first tick comes only after a full interval, so the first read is started here.
    refresh();
}

void PlcInfoWindow::hideEvent(QHideEvent* event) {
    // Only new reads stop: awaited_ is kept, so outcomes arriving while hidden still count, and
    // showing the window again cannot start a second pair over the first.
    timer_.stop();
    QWidget::hideEvent(event);
}

void PlcInfoWindow::refresh() {
    if (awaited_ > 0) {
        return;
    }
    // Asked anew for each pair, so a changed station is used from the next pair on, and both reads
    // go to the same one.
    const int station = station_();
    const QString refused = place_(statusRequest(station));
    if (!refused.isEmpty()) {
        // awaited_ is still 0 here, so the next tick simply tries again.
        readState_->setText(refused);
        return;
    }
    awaited_ = 1;
    failure_.clear();
    // The scan time needs a slot of its own; if none is left the status alone is read now.
    if (place_(scanTimeRequest(station)).isEmpty()) {
        awaited_ = 2;
    }
    // Only the very first read shows this text; later ones leave the last outcome standing until
    // settled() replaces it.
    if (readState_->text().isEmpty()) {
        readState_->setText(PlcInfoTexts::reading());
    }
}

void PlcInfoWindow::takeReply(const exchange::Request& request, const QString& reply) {
    if (request.message.replyCode == protocol::readStatus(request.message.station).replyCode) {
        if (const auto s = protocol::decodeStatus(reply)) {
            value("modelValue")->setText(PlcInfoTexts::model(s->modelCode));
            value("modelCodeValue")->setText(protocol::modelCodeText(s->modelCode));
            value("versionValue")->setText(protocol::versionText(s->versionByte));
            value("capacityValue")->setText(PlcInfoTexts::capacity(s->capacityK));
            value("modeValue")->setText(PlcInfoTexts::mode(s->modeFlags));
            value("remoteValue")->setText(PlcInfoTexts::remote(s->modeFlags));
            value("errorsValue")->setText(PlcInfoTexts::errors(s->errorFlags));
            value("selfDiagnosticValue")->setText(PlcInfoTexts::selfDiagnostic(s->selfDiagnostic));
        }
    } else if (const auto words = protocol::registerWords(reply, 3)) {
        value("scanTimeValue")
            ->setText(PlcInfoTexts::scanTime((*words)[0], (*words)[1], (*words)[2]));
    }
    settled();
}

void PlcInfoWindow::takeFailure(const exchange::Request& request, exchange::Failure failure,
                                int errorCode, int timeoutSeconds) {
    // Only two kinds of request are placed here, so one without the status reply code is the scan
    // time.
    const bool scanTime = request.message.replyCode != protocol::readStatus(1).replyCode;
    if (scanTime && failure == exchange::Failure::Refused) {
        // A PLC without these registers still has a status.
        value("scanTimeValue")->setText(PlcInfoTexts::scanTimeNotRead());
    } else if (failure_.isEmpty()) {
        // The first failure of a pair is kept; a second one does not overwrite it.
        failure_ = PlcInfoTexts::failure(failure, errorCode, timeoutSeconds);
    }
    settled();
}

void PlcInfoWindow::settled() {
    // With both reads placed, the first outcome takes awaited_ from 2 to 1 and returns, and the
    // second takes it to 0 and writes the line. An outcome arriving at 0 is ignored, which keeps
    // the count from going negative.
    if (awaited_ == 0 || --awaited_ > 0) {
        return;
    }
    readState_->setText(failure_.isEmpty()
                            ? PlcInfoTexts::readAt(QTime::currentTime().toString(u"HH:mm:ss"))
                            : failure_);
}

} // namespace panel
