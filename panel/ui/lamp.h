#pragma once
// A lamp of the window: a filled shape in one colour, repainted only when that colour changes.
// A lamp whose value the line no longer confirms keeps its colour but is drawn unconfirmed: that
// colour faded half way to the window's inside a grey edge, never the lit colour itself.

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
    // The colour is the last one read, and no reply has confirmed it since.
    void setUnconfirmed(bool unconfirmed);
    bool unconfirmed() const { return unconfirmed_; }
    // What an unconfirmed lamp of `color` is filled with over `behind`: half way to it.
    static QColor fadedColor(const QColor& color, const QColor& behind);
    Shape shape() const { return shape_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Drawn {
        QColor color;
        QColor behind;
        bool unconfirmed = false;
        QPixmap pixmap;
    };

    Shape shape_;
    QColor color_;
    bool unconfirmed_ = false;
    Drawn drawn_[2];
};

} // namespace panel::ui
