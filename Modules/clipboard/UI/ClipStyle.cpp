#include "ClipStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QFrame>
#include <QLabel>
#include <QPalette>

namespace clipboard::ClipStyle {

using zent::ZentTheme;

QColor primary(double opacity) {
    QColor c = ZentTheme::primary().current();
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QColor accent(double opacity) {
    QColor c = ZentTheme::accent().current();
    c.setAlphaF(static_cast<float>(opacity));
    return c;
}

QColor orange() {
    return ZentTheme::isDark() ? QColor(0xff, 0x9f, 0x0a) : QColor(0xff, 0x95, 0x00);
}

QColor green() {
    return ZentTheme::isDark() ? QColor(0x30, 0xd1, 0x58) : QColor(0x34, 0xc7, 0x59);
}

QColor red() {
    return ZentTheme::isDark() ? QColor(0xff, 0x45, 0x3a) : QColor(0xff, 0x3b, 0x30);
}

QWidget* divider(Qt::Orientation orientation, double opacity) {
    auto* line = new QWidget;
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    QColor c = ZentTheme::separator().current();
    c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
    palette.setColor(QPalette::Window, c);
    line->setPalette(palette);
    if (orientation == Qt::Horizontal)
        line->setFixedHeight(1);
    else
        line->setFixedWidth(1);
    return line;
}

}  // namespace clipboard::ClipStyle
