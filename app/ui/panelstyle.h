#pragma once
// The window's style: the platform's own, with text-box panels drawn once per look and then
// copied. The reply data box is rewritten at every exchange all day, and drawing its
// antialiased panel afresh each time cost more than the rest of the exchange together.

#include <QHash>
#include <QPixmap>
#include <QProxyStyle>

class PanelStyle : public QProxyStyle {
    Q_OBJECT
public:
    // Over base (taking it over), or the platform's default style if there is none.
    explicit PanelStyle(QStyle* base = nullptr);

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
