#pragma once
// Fonts and text colours as the battery views set them.
#include <QColor>
#include <QFont>

class QWidget;

namespace battery {

class BatteryStyle {
public:
    // Sizes are points, drawn as logical pixels; halves round up (Qt takes whole pixel sizes).
    static QFont font(double size, QFont::Weight weight = QFont::Normal);
    static void setTextColor(QWidget* widget, const QColor& color);
};

}  // namespace battery
