#include "app/ui/panelstyle.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOption>

namespace {
// Sizes and palettes are few in this window; a bound keeps a style that outlives many
// windows (or a palette that keeps changing) from growing without end.
constexpr qsizetype kMostLooks = 64;
} // namespace

PanelStyle::PanelStyle(QStyle* base) : QProxyStyle(base) {}

void PanelStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option,
                               QPainter* painter, const QWidget* widget) const {
    const auto* frame = qstyleoption_cast<const QStyleOptionFrame*>(option);
    // Only a free-standing line edit: inside a combo or spin box the owner draws the panel,
    // and the base style tells them apart by the widget.
    const bool cacheable =
        element == PE_PanelLineEdit && frame && qobject_cast<const QLineEdit*>(widget) &&
        !qobject_cast<const QComboBox*>(widget->parentWidget()) &&
        !qobject_cast<const QAbstractSpinBox*>(widget->parentWidget()) && !option->rect.isEmpty();
    if (!cacheable) {
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        return;
    }
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const Look look{
        int(element),     option->rect.size(), int(option->state),   option->palette.cacheKey(),
        frame->lineWidth, frame->midLineWidth, int(frame->features), ratio};
    auto found = drawn_.constFind(look);
    if (found == drawn_.cend()) {
        QPixmap pixmap(option->rect.size() * ratio);
        pixmap.setDevicePixelRatio(ratio);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        QStyleOptionFrame at(*frame);
        at.rect.moveTo(0, 0);
        QProxyStyle::drawPrimitive(element, &at, &p, widget);
        p.end();
        if (drawn_.size() >= kMostLooks) {
            drawn_.clear();
        }
        found = drawn_.insert(look, pixmap);
    }
    painter->drawPixmap(option->rect.topLeft(), *found);
}
