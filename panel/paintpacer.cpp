#include "panel/paintpacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <algorithm>
#include <cmath>

namespace panel {

PaintPacer::PaintPacer(QWidget* window, int intervalMs)
    : QObject(window), window_(window), intervalMs_(intervalMs) {
    held_.setSingleShot(true);
    held_.setTimerType(Qt::PreciseTimer);
    connect(&held_, &QTimer::timeout, this, &PaintPacer::release);
    window_->installEventFilter(this);
}

void PaintPacer::refill() {
    if (sinceRefill_.isValid()) {
        paints_ = std::min(kBurstPaints,
                           paints_ + double(sinceRefill_.nsecsElapsed()) / (intervalMs_ * 1e6));
    }
    sinceRefill_.start();
}

bool PaintPacer::eventFilter(QObject* watched, QEvent* event) {
    // Widgets ask for their repaint through an update request to their window. Held back, the
    // window asks for no other until one is delivered, so one sent later paints all that changed.
    if (watched != window_ || event->type() != QEvent::UpdateRequest || releasing_) {
        return false;
    }
    if (held_.isActive()) {
        return true;
    }
    refill();
    if (paints_ >= 1) {
        paints_ -= 1;
        return false;
    }
    held_.start(static_cast<int>(std::ceil((1 - paints_) * intervalMs_)));
    return true;
}

void PaintPacer::release() {
    refill();
    paints_ = std::max(0.0, paints_ - 1);
    releasing_ = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window_, &request);
    releasing_ = false;
}

} // namespace panel
