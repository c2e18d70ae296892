/*
 * A QAbstractButton that paints one icon through ZentIcon::paint and forwards clicks to the given
 * callback. Changes of icon or colour only store the value and ask for a repaint.
 */
#include "ZentKit/Icons/ZentIconButton.h"

#include "ZentKit/Icons/ZentIcon.h"

#include <QPainter>

namespace zent {

ZentIconButton::ZentIconButton(std::string icon, double side, const QString& help, std::function<void()> action,
                               QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), side_(side) {
    setToolTip(help);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        // Calling an empty std::function would throw, so a button without an action does nothing.
        if (action) action();
    });
}

void ZentIconButton::setIcon(std::string icon, const QString& help) {
    icon_ = std::move(icon);
    setToolTip(help);
    update();
}

void ZentIconButton::setColor(QColor color) {
    color_ = color;
    update();
}

QSize ZentIconButton::sizeHint() const {
    int side = qRound(side_) + 4;
    return QSize(side, side);
}

void ZentIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor ink = color_.value_or(palette().color(QPalette::WindowText));
    // While pressed, the ink keeps 60% of its own opacity, so 0.5 becomes 0.3.
    if (isDown()) ink.setAlphaF(ink.alphaF() * 0.6f);
    // Centred in whatever size the layout grants: width 30 with side 16 starts at 7.
    QRectF box((width() - side_) / 2, (height() - side_) / 2, side_, side_);
    ZentIcon::paint(painter, box, icon_, 1.6, false, ink);
}

}  // namespace zent
