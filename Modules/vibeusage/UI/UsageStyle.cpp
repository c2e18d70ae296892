/*
 * Maps text roles and usage percentages to the theme's dynamic colours. They are returned by
 * reference and unresolved, so the caller picks the shade in force with current().
 */
#include "UsageStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QWidget>

#include <cmath>

namespace vibeusage {

using zent::ZentTheme;

const zent::ZentDynamicColor& UsageStyle::primaryText() {
    return ZentTheme::primary();
}

const zent::ZentDynamicColor& UsageStyle::secondaryText() {
    return ZentTheme::text2();
}

const zent::ZentDynamicColor& UsageStyle::cardTint(double pct) {
    // Tested from the top down: exactly 90 is already bad, while 89.9 is still warn.
    if (pct >= 90) return ZentTheme::bad();
    if (pct >= 70) return ZentTheme::warn();
    return ZentTheme::good();
}

const zent::ZentDynamicColor& UsageStyle::widgetTint(double pct) {
    if (pct >= 90) return ZentTheme::bad();
    if (pct >= 70) return ZentTheme::warn();
    return secondaryText();
}

}  // namespace vibeusage
