#pragma once
// Fonts and the few colours of the bundle that the kit's theme does not name.
#include "ZentKit/Theme/ZentText.h"
#include "ZentKit/Theme/ZentTheme.h"

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

namespace zent {
class ZentIconView;
}

namespace clipboard::ClipStyle {

// The primary text colour at an opacity, for the faint fills behind bars and rows. Painting code
// asks for it on each paint, so it is the colour of the appearance in force.
QColor primary(double opacity);
QColor accent(double opacity);
// Theme colours: views that keep them follow a light/dark switch.
const zent::ZentDynamicColor& orange();
const zent::ZentDynamicColor& green();
const zent::ZentDynamicColor& red();
// Tints the icon in the theme colour, and again whenever the appearance turns.
void tint(zent::ZentIconView* icon, const zent::ZentDynamicColor& color);
// A thin line at the separator colour, horizontal or vertical, following the appearance.
QWidget* divider(Qt::Orientation orientation, double opacity);

}  // namespace clipboard::ClipStyle
