/*
 * Hands on the theme's primary colour under the calendar's own name.
 */
#include "CalStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QLabel>

#include <cmath>

namespace calendar {

const zent::ZentDynamicColor& CalStyle::primaryText() {
    return zent::ZentTheme::primary();
}

}  // namespace calendar
