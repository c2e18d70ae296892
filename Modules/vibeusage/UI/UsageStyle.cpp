#include "UsageStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QWidget>

#include <cmath>

namespace vibeusage {

using zent::ZentTheme;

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
