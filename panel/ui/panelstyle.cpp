#include "panel/ui/panelstyle.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QStyleOption>

namespace panel::ui {

namespace {
// Sizes and palettes are few in this window; a bound keeps a style that outlives many
// windows (or a palette that keeps changing) from growing without end.
constexpr qsizetype kMostLooks = 64;

struct RoleColours {
    QPalette::ColorRole role;
    QRgb normal; // active and inactive
    QRgb disabled;
};

// The shades of the edges are those of Qt's own light palette, so that frames and lamp edges
// look as they do under a light theme.
// clang-format off
constexpr RoleColours kLightRoles[] = {
    {QPalette::Window,          0xFFFFFF, 0xFFFFFF},
    {QPalette::WindowText,      0x000000, 0x6D6D6D},
    {QPalette::Base,            0xFFFFFF, 0xEFEFEF},
    {QPalette::AlternateBase,   0xF7F7F7, 0xF7F7F7},
    {QPalette::Text,            0x000000, 0x6D6D6D},
    {QPalette::PlaceholderText, 0x808080, 0x808080},
    {QPalette::Button,          0xF0F0F0, 0xF0F0F0},
    {QPalette::ButtonText,      0x000000, 0x6D6D6D},
    {QPalette::BrightText,      0xFFFFFF, 0xFFFFFF},
    {QPalette::Light,           0xFFFFFF, 0xFFFFFF},
    {QPalette::Midlight,        0xCACACA, 0xCACACA},
    {QPalette::Mid,             0xB8B8B8, 0xB8B8B8},
    {QPalette::Dark,            0x9F9F9F, 0xBEBEBE},
    {QPalette::Shadow,          0x767676, 0xB1B1B1},
    {QPalette::Highlight,       0x308CC6, 0x919191},
    {QPalette::HighlightedText, 0xFFFFFF, 0xFFFFFF},
    {QPalette::Link,            0x0000FF, 0x0000FF},
    {QPalette::LinkVisited,     0xFF00FF, 0xFF00FF},
    {QPalette::ToolTipBase,     0xFFFFDC, 0xFFFFDC},
    {QPalette::ToolTipText,     0x000000, 0x000000},
};
// clang-format on

QPalette lightPalette() {
    QPalette p;
    for (const RoleColours& r : kLightRoles) {
        p.setColor(QPalette::Active, r.role, QColor(r.normal));
        p.setColor(QPalette::Inactive, r.role, QColor(r.normal));
        p.setColor(QPalette::Disabled, r.role, QColor(r.disabled));
    }
    return p;
}

} // namespace

PanelStyle::PanelStyle(QStyle* base) : QProxyStyle(base) {}

QPalette PanelStyle::standardPalette() const {
    return lightPalette();
}

void PanelStyle::polish(QApplication* application) {
    QProxyStyle::polish(application);
    QApplication::setPalette(standardPalette());
}

void PanelStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    if (!widget->isWindow()) {
        return;
    }
    // A widget's palette counts as set only the roles set on it; the rest come from the light
    // palette, which sets every role, so that all of them are the window's own from here on.
    widget->setPalette(widget->palette().resolve(standardPalette()));
}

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

} // namespace panel::ui
