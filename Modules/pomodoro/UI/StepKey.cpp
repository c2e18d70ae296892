/*
 * Draws a flat key whose title brightens under the pointer and whose rounded background appears
 * with it, unless the key was built plain; the action goes to HoverButton.
 */
#include "StepKey.h"

#include "PomoStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>

#include <cmath>

namespace pomodoro {

StepKey::StepKey(const QString& title, double width, double height, double font, bool plainBG,
                 std::function<void()> action, QWidget* parent)
    : HoverButton(std::move(action), parent), plainBG_(plainBG) {
    setText(title);
    setFont(zent::ZentText::font(font));
    // Widgets take whole pixels, so a fractional size is rounded to the nearest one: 21.5 becomes
    // 22.
    setFixedSize(static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
}

QColor StepKey::titleColor() const {
    return (isHovered() ? PomoStyle::primaryText() : zent::ZentTheme::text2()).current();
}

// Transparent stands for no background: paintEvent() still fills the shape, with nothing to see.
QColor StepKey::fillColor() const {
    return isHovered() && !plainBG_ ? zent::ZentTheme::hover().current() : QColor(Qt::transparent);
}

void StepKey::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fillColor());
    painter.drawRoundedRect(QRectF(rect()), 6, 6);
    painter.setPen(titleColor());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace pomodoro
