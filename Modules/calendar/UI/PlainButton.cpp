/*
 * Wraps QAbstractButton so that its look and its action are callables supplied by the owner. Hover
 * changes request a repaint, and the painter receives the button itself to read its state.
 */
#include "PlainButton.h"

#include <QPainter>

namespace calendar {

PlainButton::PlainButton(QSize size, Painter paint, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), size_(size), paint_(std::move(paint)), action_(std::move(action)) {
    setCursor(Qt::PointingHandCursor);
    // Clicking leaves keyboard focus where it was, so a parent handling keys keeps receiving them.
    setFocusPolicy(Qt::NoFocus);
    setFixedSize(size_);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Looked up at click time, so setAction() needs no reconnecting.
        if (action_) action_();
    });
}

void PlainButton::setSize(QSize size) {
    size_ = size;
    setFixedSize(size_);
}

void PlainButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (paint_) paint_(painter, *this);
}

void PlainButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hover_ = true;
    update();
}

void PlainButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hover_ = false;
    update();
}

}  // namespace calendar
