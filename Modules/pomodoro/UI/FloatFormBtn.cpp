/*
 * Paints a rounded button in one of two looks, accent fill with white text or chip fill with an
 * outline. Colours are picked at paint time from the primary flag and the base class's hover flag.
 */
#include "FloatFormBtn.h"

#include "PomoStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>

namespace pomodoro {

FloatFormBtn::FloatFormBtn(const QString& title, bool primary, std::function<void()> action, QWidget* parent)
    : HoverButton(std::move(action), parent), primary_(primary) {
    setText(title);
    setFont(zent::ZentText::font(13, QFont::Bold));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(32);
}

QColor FloatFormBtn::fillColor() const {
    if (primary_) return zent::ZentTheme::accent().current();
    return isHovered() ? zent::ZentTheme::hover().current() : zent::ZentTheme::chip().current();
}

QColor FloatFormBtn::foreground() const {
    if (primary_) return Qt::white;
    return (isHovered() ? PomoStyle::primaryText() : zent::ZentTheme::text2()).current();
}

// Hover fades the primary look to 0.9; the other look shows hover through its fill and text
// colours.
double FloatFormBtn::opacity() const {
    return primary_ && isHovered() ? 0.9 : 1.0;
}

void FloatFormBtn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity());
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()), 9, 9);
    if (!primary_) {
        // A one-pixel pen is centred on its path, so the outline sits half a pixel inside the edge
        // and its radius drops from 9 to 8.5.
        painter.setPen(QPen(zent::ZentTheme::separator().current(), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 8.5, 8.5);
    }
    painter.setPen(foreground());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace pomodoro
