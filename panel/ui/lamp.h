#pragma once
// A lamp of the window: a filled shape in one colour, repainted only when that colour changes.

#include <QColor>
#include <QPixmap>
#include <QWidget>

namespace panel::ui {

class Lamp : public QWidget {
    Q_OBJECT
public:
    // Oval fills the widget's rectangle; Circle is the largest circle centred in it;
    // Box fills the whole rectangle inside a thin sunken edge, like a picture box.
    enum class Shape { Oval, Circle, Box };

    Lamp(Shape shape, QColor initial, QWidget* parent = nullptr);

    // Polls set every lamp about 100 times a second, nearly always to the colour it has.
    void setColor(const QColor& color);
    QColor color() const { return color_; }
    Shape shape() const { return shape_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Drawn {
        QColor color;
        QColor behind;
        QPixmap pixmap;
    };

    Shape shape_;
    QColor color_;
    Drawn drawn_[2];
};

} // namespace panel::ui
