/*
 * Paints a rounded track and, over it, a bar whose width follows the value. The setters store
 * their input and ask for a repaint; clamping waits until paintEvent(), so value() returns the
 * number as it was given.
 */
#include "ZentKit/Theme/ZentMeter.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace zent {

ZentMeter::ZentMeter(double value, QColor tint, QWidget* parent) : QWidget(parent), value_(value), tint_(tint) {
    setFixedHeight(6);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void ZentMeter::setValue(double value) {
    if (value == value_) return;
    value_ = value;
    update();
}

void ZentMeter::setTint(const QColor& tint) {
    tint_ = tint;
    // paintEvent() prefers the theme tint, so a plain colour would not show while one is still
    // set.
    themeTint_.reset();
    update();
}

void ZentMeter::setTint(const ZentDynamicColor& tint) {
    themeTint_ = tint;
    update();
}

double ZentMeter::fraction(double value) {
    // NaN fails both comparisons below and would come out unchanged as a width.
    if (std::isnan(value)) return 1;
    return value < 0 ? 0 : value > 1 ? 1 : value;
}

void ZentMeter::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    double r = height() / 2.0;
    painter.setBrush(ZentTheme::chip().current());
    painter.drawRoundedRect(QRectF(rect()), r, r);
    double w = width() * fraction(value_);
    if (w <= 0) return;
    painter.setBrush(themeTint_ ? themeTint_->current() : tint_);
    // A bar narrower than its two round ends gets a smaller horizontal radius: at a width of 2.4
    // it is 1.2 instead of 3.
    painter.drawRoundedRect(QRectF(0, 0, w, height()), std::min(r, w / 2), r);
}

}  // namespace zent
