/*
 * Draws a track with a fill that glides to each new share. target_ is the share last asked for and
 * drawn_ the one on screen; the animation moves drawn_ and repaints at each step.
 */
#include "PomoBar.h"

#include "ZentKit/Motion/ZentMotion.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>

namespace pomodoro {

PomoBar::PomoBar(QWidget* parent) : QWidget(parent) {
    setFixedHeight(5);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void PomoBar::setShare(double share) {
    // Compared with the target, not with drawn_, so asking again for the same share in mid-glide
    // does not restart it.
    if (share == target_) return;
    target_ = share;
    // Two running animations would both write drawn_. The new one starts from drawn_, so the fill
    // does not jump.
    if (animation_) animation_->stop();
    animation_ = zent::ZentMotion::animate(this, drawn_, share, zent::ZentAnimation{QEasingCurve::Linear, 300},
                                           [this](double value) {
                                               drawn_ = value;
                                               update();
                                           });
}

void PomoBar::setFillColor(const zent::ZentDynamicColor& color) {
    if (fill_.light == color.light && fill_.dark == color.dark) return;
    fill_ = color;
    update();
}

void PomoBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(zent::ZentTheme::chip().current());
    painter.drawRoundedRect(QRectF(rect()), 3, 3);
    double width = rect().width() * drawn_;
    if (width <= 0) return;
    painter.setBrush(fill_.current());
    painter.drawRoundedRect(QRectF(0, 0, width, height()), 3, 3);
}

}  // namespace pomodoro
