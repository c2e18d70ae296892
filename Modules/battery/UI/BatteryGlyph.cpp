/*
 * Draws a battery picture in a fixed 26 by 12 frame from a percentage and a charging flag, both
 * set once at construction. The rect methods hold the whole geometry and paintEvent only strokes
 * or fills what they return, so a shape is moved or resized there. Colours are fetched from the
 * theme at each paint.
 */
#include "BatteryGlyph.h"

#include "BatteryLabels.h"

#include "ZentKit/Icons/ZentIcon.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QPainter>

#include <algorithm>

namespace battery {
namespace {

constexpr double frameHeight = 12;
constexpr double bodyLine = 1.2;

// Every part is centred on the frame's height.
QRectF centredAt(double x, double w, double h) {
    // A height of 7 gives y = 2.5, leaving the same space above and below.
    return QRectF(x, (frameHeight - h) / 2, w, h);
}

}  // namespace

BatteryGlyph::BatteryGlyph(std::int64_t percent, bool charging, QWidget* parent)
    : QWidget(parent), percent_(percent), charging_(charging) {
    setFixedSize(26, static_cast<int>(frameHeight));
}

QRectF BatteryGlyph::bodyRect() const {
    return centredAt(0, 22, 11);
}

QRectF BatteryGlyph::levelRect() const {
    // 80 % gives 14.4 points. 5 % would give 0.9 and is raised to 2, so a nearly empty battery
    // still shows a bar. At 100 % the bar runs from 2 to 20, which leaves 2 points to each side of
    // the 22-wide body.
    return centredAt(2, std::max(2.0, static_cast<double>(percent_) * 18.0 / 100.0), 7);
}

QRectF BatteryGlyph::nubRect() const {
    // Starts one point beyond the body's right edge at 22 and ends at 25, inside the frame.
    return centredAt(23, 2, 4);
}

QRectF BatteryGlyph::boltRect() const {
    return centredAt(7, 10, 10);
}

QColor BatteryGlyph::boltColor() {
    // The platform's standard yellow, per appearance.
    return zent::ZentTheme::isDark() ? QColor(255, 214, 10) : QColor(255, 204, 0);
}

void BatteryGlyph::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor outline = zent::ZentTheme::text3().current();
    // A stroke inside the shape: the pen runs half a line inside the body's edge.
    painter.setPen(QPen(outline, bodyLine));
    painter.setBrush(Qt::NoBrush);
    // Half the line is 0.6, so the stroke's outer edge falls on bodyRect. The radius shrinks by
    // the same amount, to 2.4, which makes the outer corner come out at 3.
    double half = bodyLine / 2;
    painter.drawRoundedRect(bodyRect().adjusted(half, half, -half, -half), 3 - half, 3 - half);
    // Without this the level bar and the nub would get the outline's stroke too and grow past
    // their rects.
    painter.setPen(Qt::NoPen);
    painter.setBrush(BatteryLabels::levelTint(percent_).current());
    painter.drawRoundedRect(levelRect(), 1.5, 1.5);
    painter.setBrush(outline);
    painter.drawRoundedRect(nubRect(), 1, 1);
    // Painted last so that the bolt lies over the level bar.
    if (charging_) zent::ZentIcon::paint(painter, boltRect(), "bolt.fill", 1.6, false, boltColor());
}

}  // namespace battery
