#pragma once
// Fonts and the few colours of the bundle that the kit's theme does not name.
#include "ZentKit/Theme/ZentText.h"

#include <QColor>
#include <QFont>

class QLabel;
class QWidget;

namespace clipboard::ClipStyle {

// The primary text colour at an opacity, for the faint fills behind bars and rows.
QColor primary(double opacity);
QColor accent(double opacity);
QColor orange();
QColor green();
QColor red();
// A thin line at the separator colour, horizontal or vertical.
QWidget* divider(Qt::Orientation orientation, double opacity);

}  // namespace clipboard::ClipStyle
