/*
 * Runs a stored action on each click and calls hoverChanged only when the hover flag flips.
 */
#include "HoverButton.h"

namespace pomodoro {

HoverButton::HoverButton(std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), action_(std::move(action)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [this] {
        // Read at click time, so setAction needs no new connection and an empty action makes the
        // click do nothing.
        if (action_) action_();
    });
}

void HoverButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    if (hover_) return;
    hover_ = true;
    hoverChanged();
}

void HoverButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    if (!hover_) return;
    hover_ = false;
    hoverChanged();
}

}  // namespace pomodoro
