/*
 * Draws a kit icon as a button, dimmed while pressed, and runs the given action on a click.
 */
#include "IconButton.h"

#include "ZentKit/Icons/ZentIcon.h"

#include <QPainter>

namespace clipboard {

IconButton::IconButton(std::string icon, double side, const QString& tooltip, std::function<void()> action,
                       QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), side_(side) {
    setToolTip(tooltip);
    setCursor(Qt::PointingHandCursor);
    // A click leaves the keyboard focus where it was, for example in a text field.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

QSize IconButton::sizeHint() const {
    // Two pixels of room on every side: an icon of 16 asks for 20x20.
    int side = qRound(side_) + 4;
    return QSize(side, side);
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QColor ink = palette().color(QPalette::WindowText);
    if (isDown()) ink.setAlphaF(0.6f);
    QRectF box((width() - side_) / 2, (height() - side_) / 2, side_, side_);
    zent::ZentIcon::paint(painter, box, icon_, 1.6, false, ink);
}

}  // namespace clipboard
