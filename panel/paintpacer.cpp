#include "panel/paintpacer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace panel {

PaintPacer::PaintPacer(QWidget* window, int intervalMs)
    : QObject(window), window_(window), intervalMs_(intervalMs) {
    held_.setSingleShot(true);
    held_.setTimerType(Qt::PreciseTimer);
    connect(&held_, &QTimer::timeout, this, &PaintPacer::release);
    window_->installEventFilter(this);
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
    const qint64 since = sincePaint_.isValid() ? sincePaint_.elapsed() : intervalMs_;
    if (since >= intervalMs_) {
        sincePaint_.start();
        return false;
    }
    held_.start(static_cast<int>(intervalMs_ - since));
    return true;
}

void PaintPacer::release() {
    sincePaint_.start();
    releasing_ = true;
    QEvent request(QEvent::UpdateRequest);
    QCoreApplication::sendEvent(window_, &request);
    releasing_ = false;
}

} // namespace panel
