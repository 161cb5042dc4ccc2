#pragma once
// The window's style: the platform's own, with text-box panels drawn once per look and then
// copied, and the program's own light colours. The reply data box is rewritten at every
// exchange all day, and drawing its antialiased panel afresh each time cost more than the rest
// of the exchange together. The layout fixes a white window, light-blue frames and black
// captions; under a dark desktop theme the roles it leaves to the palette would turn white
// text onto those light grounds, so the palette is the light one whatever the theme says.

#include <QHash>
#include <QPixmap>
#include <QProxyStyle>

namespace panel::ui {

class PanelStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over base (taking it over), or the platform's default style if there is none.
    explicit PanelStyle(QStyle* base = nullptr);

    // Black text on a white window and white boxes, buttons in a light face colour.
    QPalette standardPalette() const override;
    // Installed as the application's style, it gives the application its palette.
    void polish(QApplication* application) override;
    // A window keeps the roles it sets itself and takes every other one from
    // standardPalette(), so that a palette given to the application later (a theme that
    // changes while the program runs) does not reach it.
    void polish(QWidget* widget) override;
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

private:
    struct Look {
        int element = 0;
        QSize size;
        int state = 0;
        qint64 palette = 0;
        int lineWidth = 0;
        int midLineWidth = 0;
        int features = 0;
        qreal ratio = 1;
        friend bool operator==(const Look&, const Look&) = default;
        friend size_t qHash(const Look& l, size_t seed = 0) {
            return qHashMulti(seed, l.element, l.size.width(), l.size.height(), l.state, l.palette,
                              l.lineWidth, l.features, l.ratio);
        }
    };

    mutable QHash<Look, QPixmap> drawn_;
};

} // namespace panel::ui
