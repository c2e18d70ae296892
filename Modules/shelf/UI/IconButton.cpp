/*
 * Draws a single kit icon as a button and runs the given action on a click. Changing the icon
 * swaps the name and tooltip and asks for a repaint, which reads the new name.
 */
#include "IconButton.h"

#include "ZentKit/Icons/ZentIcon.h"

#include <QPainter>

namespace shelf {

IconButton::IconButton(std::string icon, const QString& help, QColor color, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), color_(color) {
    setToolTip(help);
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void IconButton::setIcon(std::string icon, const QString& help) {
    icon_ = std::move(icon);
    setToolTip(help);
    update();
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Centres the 16-point icon: at the fixed size of 20 by 22 it starts at (2, 3).
    QRectF box((width() - 16) / 2.0, (height() - 16) / 2.0, 16, 16);
    zent::ZentIcon::paint(painter, box, icon_, 1.6, false, color_);
}

}  // namespace shelf
