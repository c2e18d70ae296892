#include "UsageStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QWidget>

#include <cmath>

namespace vibeusage {

using zent::ZentTheme;

QFont UsageStyle::font(double size, QFont::Weight weight) {
    QFont font;
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(weight);
    return font;
}

void UsageStyle::setTextColor(QWidget* widget, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    palette.setColor(QPalette::ButtonText, color);
    widget->setPalette(palette);
}

QColor UsageStyle::primaryText() {
    return ZentTheme::primary().current();
}

QColor UsageStyle::secondaryText() {
    return ZentTheme::text2().current();
}

QColor UsageStyle::cardTint(double pct) {
    if (pct >= 90) return ZentTheme::bad().current();
    if (pct >= 70) return ZentTheme::warn().current();
    return ZentTheme::good().current();
}

QColor UsageStyle::widgetTint(double pct) {
    if (pct >= 90) return ZentTheme::bad().current();
    if (pct >= 70) return ZentTheme::warn().current();
    return secondaryText();
}

}  // namespace vibeusage
