#include "BatteryStyle.h"

#include <QWidget>

#include <cmath>

namespace battery {

QFont BatteryStyle::font(double size, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(weight);
    // Qt 6.4 cannot ask for tabular figures; the system sans used here has them by default.
    return font;
}

void BatteryStyle::setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

}  // namespace battery
