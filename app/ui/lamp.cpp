#include "app/ui/lamp.h"

#include <QPainter>

Lamp::Lamp(Shape shape, QColor initial, QWidget* parent)
    : QWidget(parent), shape_(shape), color_(initial) {
    // The shape covers its rectangle only in part: the frame's colour shows around an oval.
    setAttribute(Qt::WA_OpaquePaintEvent, shape == Shape::Box);
}

void Lamp::setColor(const QColor& color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    update();
}

void Lamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    if (shape_ == Shape::Box) {
        // Dark line above and left, light below and right: the sunken edge of a picture box.
        p.fillRect(r, color_);
        p.setPen(palette().color(QPalette::Dark));
        p.drawLine(r.topLeft(), r.topRight());
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.setPen(palette().color(QPalette::Midlight));
        p.drawLine(r.bottomLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomRight());
        return;
    }
    QRectF area = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5); // keep the 1 px outline inside
    if (shape_ == Shape::Circle) {
        const qreal d = qMin(area.width(), area.height());
        area = QRectF(area.center().x() - d / 2, area.center().y() - d / 2, d, d);
    }
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Qt::black, 1.0));
    p.setBrush(color_);
    p.drawEllipse(area);
}
