/*
 * Draws a widget's content scaled about its centre, over an optional tinted glow. The setters
 * store state and request a repaint, and draw() reads that state back.
 */
#include "ZentKit/Motion/ZentScaleEffect.h"

#include <QPainter>

namespace zent {

void ZentScaleEffect::setScale(double scale) {
    if (scale == scale_) return;
    scale_ = scale;
    update();
}

void ZentScaleEffect::setGlow(const QColor& tint, double opacity) {
    tint_ = tint;
    glow_ = opacity;
    update();
}

void ZentScaleEffect::setOpacity(double opacity) {
    if (opacity == opacity_) return;
    opacity_ = opacity;
    update();
}

// The longer side sets the margin for both axes: a 100 by 40 source at scale 1.12 gets 0.12 * 100
// / 2 + 1 = 7 on each side. At scale 1 or below the margin is 1.
QRectF ZentScaleEffect::boundingRectFor(const QRectF& rect) const {
    // Room for an overshoot above 1 without clipping.
    double grow = std::max(0.0, scale_ - 1) * std::max(rect.width(), rect.height()) / 2 + 1;
    return rect.adjusted(-grow, -grow, grow, grow);
}

void ZentScaleEffect::draw(QPainter* painter) {
    QPoint offset;
    QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    if (glow_ > 0) {
        QColor fill = tint_;
        // Replaces the tint's own alpha with the glow strength.
        fill.setAlphaF(static_cast<float>(glow_));
        painter->setPen(Qt::NoPen);
        painter->setBrush(fill);
        painter->drawRoundedRect(source, 6, 6);  // behind the content, not scaled with it
    }
    QPointF centre = source.center();
    // Set after the glow is painted, so opacity_ fades the content but not the glow.
    painter->setOpacity(painter->opacity() * opacity_);
    // Moving the centre to the origin and back keeps it fixed while scaling.
    painter->translate(centre);
    painter->scale(scale_, scale_);
    painter->translate(-centre);
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

}  // namespace zent
