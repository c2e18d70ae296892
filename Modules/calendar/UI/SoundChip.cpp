/*
 * Draws a toggle chip that fades between its idle and selected looks. on_ is the logical state and
 * changes at once; shown_ runs from 0 to 1 behind it and drives the colours in draw(). The owner
 * changes the state through setOn(), as a click only runs the action.
 */
#include "SoundChip.h"

#include "CalStyle.h"

#include "ZentKit/Motion/ZentMotion.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QFontMetrics>
#include <QPainter>

namespace calendar {
namespace {

using zent::ZentTheme;

QColor mix(const QColor& from, const QColor& to, double t) {
    auto lerp = [t](float a, float b) { return a + (b - a) * static_cast<float>(t); };
    return QColor::fromRgbF(lerp(from.redF(), to.redF()), lerp(from.greenF(), to.greenF()), lerp(from.blueF(), to.blueF()),
                            lerp(from.alphaF(), to.alphaF()));
}

QSize sizeFor(const QString& label) {
    // Measured in the wider, semibold face so that selecting a chip does not move its row.
    QFontMetrics metrics(zent::ZentText::font(11.5, QFont::DemiBold));
    return QSize(metrics.horizontalAdvance(label) + 18, metrics.height() + 8);
}

}  // namespace

SoundChip::SoundChip(const QString& label, bool on, std::function<void()> action, QWidget* parent)
    : PlainButton(sizeFor(label), [this](QPainter& painter, const PlainButton&) { draw(painter); }, std::move(action),
                  parent),
      on_(on), shown_(on ? 1 : 0) {
    setText(label);
}

void SoundChip::setOn(bool on) {
    if (on_ == on) return;
    on_ = on;
    zent::ZentAnimation easeOut{QEasingCurve::OutQuad, 120};
    // Starts from the present shown_, so a reversal halfway continues from the colour on screen.
    zent::ZentMotion::animate(this, shown_, on ? 1.0 : 0.0, easeOut, [this](double t) {
        shown_ = t;
        update();
    });
}

void SoundChip::draw(QPainter& painter) const {
    QColor accent = ZentTheme::accent().current();
    QColor tinted = accent;
    tinted.setAlphaF(0.16f);
    QColor idle = isHovered() ? ZentTheme::hover().current() : ZentTheme::chip().current();
    // The accent at zero alpha, so the border fades in without passing through another hue.
    QColor clear = accent;
    clear.setAlpha(0);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setBrush(mix(idle, tinted, shown_));
    painter.setPen(QPen(mix(clear, accent, shown_), 1));
    painter.drawRoundedRect(box, 7, 7);
    // The weight follows on_ and switches at once, while the colours fade.
    painter.setFont(zent::ZentText::font(11.5, on_ ? QFont::DemiBold : QFont::Normal));
    painter.setPen(mix(ZentTheme::text2().current(), accent, shown_));
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace calendar
