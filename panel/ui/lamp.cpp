#include "panel/ui/lamp.h"

#include <QPainter>

namespace panel::ui {

Lamp::Lamp(Shape shape, QColor initial, QWidget* parent)
    : QWidget(parent), shape_(shape), color_(initial) {
    // Every lamp paints its whole rectangle (an oval's corners in the colour behind it), so
    // that a lamp turning on or off repaints itself alone and not the frame beneath.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void Lamp::setColor(const QColor& color) {
    if (color == color_) {
        return;
    }
    color_ = color;
    update();
}

void Lamp::setUnconfirmed(bool unconfirmed) {
    if (unconfirmed == unconfirmed_) {
        return;
    }
    unconfirmed_ = unconfirmed;
    update();
}

QColor Lamp::fadedColor(const QColor& color, const QColor& behind) {
    return QColor((color.red() + behind.red()) / 2, (color.green() + behind.green()) / 2,
                  (color.blue() + behind.blue()) / 2);
}

namespace {
// The unconfirmed look: the lamp's colour faded half way to the window's, inside a grey edge in
// place of the black one. A lamp is a few pixels wide, so the look is a colour, not a pattern:
// lit and unlit still tell apart, and neither passes for a live lamp.
void fillUnconfirmed(QPainter& p, const QRectF& area, const QColor& color, const QColor& behind,
                     bool oval) {
    p.setPen(QPen(QColor(150, 150, 150), 1.0));
    p.setBrush(Lamp::fadedColor(color, behind));
    if (oval) {
        p.drawEllipse(area);
    } else {
        p.drawRect(area);
    }
}
} // namespace

void Lamp::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    if (shape_ == Shape::Box && unconfirmed_) {
        const QColor behind = palette().color(QPalette::Window);
        p.fillRect(r, behind);
        fillUnconfirmed(p, QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), color_, behind, false);
        return;
    }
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
    // The activity lamp changes twice an exchange all day; an antialiased oval costs far more
    // than copying one that was drawn before. Two are kept: a lamp blinks between two colours.
    const QColor behind = palette().color(QPalette::Window);
    const qreal ratio = devicePixelRatioF();
    const auto same = [&](const Drawn& d) {
        return !d.pixmap.isNull() && d.color == color_ && d.behind == behind &&
               d.unconfirmed == unconfirmed_ && d.pixmap.size() == r.size() * ratio &&
               d.pixmap.devicePixelRatio() == ratio;
    };
    if (!same(drawn_[0])) {
        std::swap(drawn_[0], drawn_[1]);
    }
    if (!same(drawn_[0])) {
        Drawn& d = drawn_[0];
        d.color = color_;
        d.behind = behind;
        d.unconfirmed = unconfirmed_;
        d.pixmap = QPixmap(r.size() * ratio);
        d.pixmap.setDevicePixelRatio(ratio);
        d.pixmap.fill(behind);
        QPainter q(&d.pixmap);
        QRectF area = QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5); // keep the 1 px outline inside
        if (shape_ == Shape::Circle) {
            const qreal side = qMin(area.width(), area.height());
            area = QRectF(area.center().x() - side / 2, area.center().y() - side / 2, side, side);
        }
        q.setRenderHint(QPainter::Antialiasing);
        if (unconfirmed_) {
            fillUnconfirmed(q, area, color_, behind, true);
        } else {
            q.setPen(QPen(Qt::black, 1.0));
            q.setBrush(color_);
            q.drawEllipse(area);
        }
    }
    p.drawPixmap(0, 0, drawn_[0].pixmap);
}

} // namespace panel::ui
