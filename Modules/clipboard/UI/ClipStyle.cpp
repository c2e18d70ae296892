#include "ClipStyle.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentAppearanceWatch.h"

#include <QPalette>
#include <QWidget>

namespace clipboard::ClipStyle {

using zent::ZentDynamicColor;
using zent::ZentTheme;

namespace {

QColor faded(const ZentDynamicColor& color, double opacity) {
    QColor c = color.current();
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

}  // namespace

QColor primary(double opacity) {
    return faded(ZentTheme::primary(), opacity);
}

QColor accent(double opacity) {
    return faded(ZentTheme::accent(), opacity);
}

const ZentDynamicColor& orange() {
    static const ZentDynamicColor color = ZentTheme::dynamic(QColor(0xff, 0x95, 0x00), QColor(0xff, 0x9f, 0x0a));
    return color;
}

const ZentDynamicColor& green() {
    return ZentTheme::good();
}

const ZentDynamicColor& red() {
    static const ZentDynamicColor color = ZentTheme::dynamic(QColor(0xff, 0x3b, 0x30), QColor(0xff, 0x45, 0x3a));
    return color;
}

void tint(zent::ZentIconView* icon, const ZentDynamicColor& color) {
    zent::followAppearance(icon, [icon, color] { icon->setColor(color.current()); });
}

QWidget* divider(Qt::Orientation orientation, double opacity) {
    auto* line = new QWidget;
    line->setAutoFillBackground(true);
    zent::followAppearance(line, [line, opacity] {
        QPalette palette = line->palette();
        QColor c = ZentTheme::separator().current();
        c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
        palette.setColor(QPalette::Window, c);
        line->setPalette(palette);
    });
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

}  // namespace clipboard::ClipStyle
