#include "panel/ui/displaybox.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QtMath>

namespace panel::ui {

namespace {
// The reply data box cycles through five texts; room for a few more that come and go.
constexpr qsizetype kKeptLooks = 8;
constexpr qsizetype kRememberedLooks = 16;
// QLineEdit's own margin either side of its text, inside the style's contents.
constexpr int kLineEditMargin = 2;
// Below these a box's text is no longer read at a glance.
constexpr int kNarrowestStretch = 70; // percent of the font's own width
constexpr qreal kSmallestPoints = 6;
// The box's own text colour while its text is greyed.
constexpr char kConfirmedColour[] = "confirmedTextColour";
} // namespace

void showUnconfirmed(QLineEdit* box, bool unconfirmed) {
    if (unconfirmed == showsUnconfirmed(box)) {
        return;
    }
    QPalette p = box->palette();
    if (unconfirmed) {
        box->setProperty(kConfirmedColour, p.color(QPalette::Active, QPalette::Text));
        p.setColor(QPalette::Active, QPalette::Text, kUnconfirmedText);
        p.setColor(QPalette::Inactive, QPalette::Text, kUnconfirmedText);
    } else {
        const QColor own = box->property(kConfirmedColour).value<QColor>();
        p.setColor(QPalette::Active, QPalette::Text, own);
        p.setColor(QPalette::Inactive, QPalette::Text, own);
        box->setProperty(kConfirmedColour, QVariant());
    }
    box->setPalette(p);
}

bool showsUnconfirmed(const QLineEdit* box) {
    return box->property(kConfirmedColour).isValid();
}

DisplayBox::DisplayBox(QWidget* parent) : QLineEdit(parent) {
    setReadOnly(true);
}

int DisplayBox::textRoom() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                               .marginsRemoved(textMargins());
    return contents.width() - 2 * kLineEditMargin;
}

void DisplayBox::fitWhole(int characters, QStringView alphabet) {
    // The box shows its text from the start (the window puts the cursor there), so a text shows
    // whole when its run is no wider than the box's room: a run of the widest character, as
    // the line edit lays it out, in fractions of a pixel.
    const auto need = [&](const QFont& font) {
        const QFontMetricsF fm(font);
        qreal widest = 0;
        for (const QChar c : alphabet) {
            widest = qMax(widest, fm.horizontalAdvance(QString(characters, c)));
        }
        return qCeil(widest);
    };
    // Narrower characters of the same height first, which read as well; a smaller size only
    // beyond that.
    QFont f = font();
    const int room = textRoom();
    int stretch = 100;
    while (need(f) > room && stretch > kNarrowestStretch) {
        f.setStretch(--stretch);
    }
    while (need(f) > room && f.pointSizeF() > kSmallestPoints) {
        f.setPointSizeF(f.pointSizeF() - 0.25);
    }
    setFont(f);
}

std::optional<DisplayBox::Look> DisplayBox::copyableLook() const {
    if (!isReadOnly() || hasFocus() || hasSelectedText() || cursorPosition() != 0 ||
        !parentWidget()) {
        return std::nullopt;
    }
    return Look{text(), size(),      devicePixelRatioF(), palette().cacheKey(),
                font(), isEnabled(), isActiveWindow()};
}

void DisplayBox::paintEvent(QPaintEvent* event) {
    const std::optional<Look> look = drawingCopy_ ? std::nullopt : copyableLook();
    if (look) {
        for (qsizetype i = 0; i < drawn_.size(); ++i) {
            if (drawn_[i].look == *look) {
                drawn_.move(i, 0);
                ++copiesShown_;
                QPainter(this).drawPixmap(0, 0, drawn_.first().image);
                return;
            }
        }
    }
    QLineEdit::paintEvent(event);
    if (!look) {
        return;
    }
    if (seenOnce_.removeOne(*look)) {
        // A widget cannot be drawn into a copy while it paints; right after, it can.
        QMetaObject::invokeMethod(
            this, [this, l = *look] { keep(l); }, Qt::QueuedConnection);
        return;
    }
    seenOnce_.prepend(*look);
    if (seenOnce_.size() > kRememberedLooks) {
        seenOnce_.removeLast();
    }
}

void DisplayBox::keep(const Look& look) {
    if (copyableLook() != look) {
        return; // changed since it was painted
    }
    QPixmap image(size() * look.ratio);
    image.setDevicePixelRatio(look.ratio);
    // What shows around the panel's rounded corners: the window behind the box.
    const QWidget* behind = parentWidget();
    image.fill(behind->palette().color(behind->backgroundRole()));
    drawingCopy_ = true;
    render(&image, QPoint(), QRegion(), RenderFlags());
    drawingCopy_ = false;
    drawn_.prepend(Drawn{look, image});
    if (drawn_.size() > kKeptLooks) {
        drawn_.removeLast();
    }
}

} // namespace panel::ui
