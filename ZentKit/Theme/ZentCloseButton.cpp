/*
 * Draws a round close button and runs the given action when its padded circle is clicked.
 * hitRect() ties the parts together: hitButton() limits clicks to it, mouse moves are compared
 * with it to set the hover state, and paintEvent() places the circle from it, adding the cross
 * only while hovered.
 */
#include "ZentKit/Theme/ZentCloseButton.h"

#include "ZentKit/Icons/ZentIcon.h"

#include <QMouseEvent>
#include <QPainter>

namespace zent {

ZentCloseButton::ZentCloseButton(const QString& help, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent) {
    setToolTip(help);
    setFixedSize(sizeHint());
    // Without tracking, Qt sends moves only while a button is held, and plain hovering would not
    // bring up the cross.
    setMouseTracking(true);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

bool ZentCloseButton::hitButton(const QPoint& pos) const {
    return hitRect().contains(pos);
}

void ZentCloseButton::setHover(bool hover) {
    if (hover == hover_) return;
    hover_ = hover;
    update();
}

void ZentCloseButton::mouseMoveEvent(QMouseEvent* event) {
    setHover(hitRect().contains(event->position().toPoint()));
    QAbstractButton::mouseMoveEvent(event);
}

void ZentCloseButton::leaveEvent(QEvent* event) {
    // No move arrives once the pointer is outside the widget, so hover has to be cleared here.
    setHover(false);
    QAbstractButton::leaveEvent(event);
}

void ZentCloseButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // QRect::center() works in whole numbers: (6 + 25) / 2 gives 15, so the circle runs from 9.5
    // to 21.5.
    QRectF circle(hitRect().center().x() - 5.5, hitRect().center().y() - 5.5, 12, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF, 0x5F, 0x57));
    painter.drawEllipse(circle);
    QColor ring(0, 0, 0);
    ring.setAlphaF(0.12f);
    painter.setPen(QPen(ring, 0.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(circle.adjusted(0.25, 0.25, -0.25, -0.25));  // inside the edge
    if (hover_) {
        QColor cross(0, 0, 0);
        cross.setAlphaF(0.55f);
        QRectF box(circle.center().x() - 3.5, circle.center().y() - 3.5, 7, 7);
        ZentIcon::paint(painter, box, "x", 3.2, false, cross);
    }
}

}  // namespace zent
