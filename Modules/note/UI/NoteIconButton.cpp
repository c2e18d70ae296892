/*
 * Draws a clickable icon whose look follows its on, hover, pressed and enabled state. The setters
 * and the enter and leave events store a value and ask for a repaint; paintEvent() works out
 * ground, colour, size and angle from those fields each time. A click runs the action given to the
 * constructor.
 */
#include "NoteIconButton.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>
#include <QPainterPath>

namespace note {

using zent::ZentTheme;

NoteIconButton::NoteIconButton(std::string icon, double size, const QString& help, std::function<void()> action,
                               QWidget* parent)
    : QAbstractButton(parent), icon_(std::move(icon)), size_(size) {
    setFixedSize(22, 22);
    setToolTip(help);
    setCursor(Qt::ArrowCursor);
    // A click leaves the keyboard focus where it was, so typing can go on there.
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] {
        if (action) action();
    });
}

void NoteIconButton::setIcon(std::string icon) {
    if (icon == icon_) return;
    icon_ = std::move(icon);
    update();
}

void NoteIconButton::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    update();
}

void NoteIconButton::setTint(std::optional<zent::ZentDynamicColor> tint) {
    tint_ = std::move(tint);
    update();
}

void NoteIconButton::setRotation(double degrees) {
    if (degrees == rotation_) return;
    rotation_ = degrees;
    update();
}

void NoteIconButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    hover_ = true;
    update();
}

void NoteIconButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    hover_ = false;
    update();
}

void NoteIconButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The opacity applies to the ground and the icon alike.
    if (!isEnabled()) painter.setOpacity(0.4);
    QRectF box(0, 0, 22, 22);
    QColor ground = Qt::transparent;
    if (on_) {
        ground = ZentTheme::accent().current();
        ground.setAlphaF(0.13f);
    } else if (hover_ && isEnabled()) {
        ground = ZentTheme::hover().current();
    }
    if (ground.alpha() > 0) {
        QPainterPath path;
        path.addRoundedRect(box, 6, 6);
        painter.fillPath(path, ground);
    }
    // On beats a tint, and a tint beats hover, so a tinted icon keeps its colour under the mouse.
    QColor color = on_ ? ZentTheme::accent().current()
                       : tint_ ? tint_->current()
                               : (hover_ ? ZentTheme::primary().current() : ZentTheme::text2().current());
    // Pressed, the icon shrinks a little, as the kit's press style does.
    double scale = isDown() ? 0.85 : 1.0;
    // A size of 13 gives a side of 16, and 13.6 while pressed.
    double side = (size_ + 3) * scale;
    // With the origin at the centre, the icon turns and shrinks about its middle.
    painter.translate(box.center());
    painter.rotate(rotation_);
    zent::ZentIcon::paint(painter, QRectF(-side / 2, -side / 2, side, side), icon_, 1.6, false, color);
}

}  // namespace note
