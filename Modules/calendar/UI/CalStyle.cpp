#include "CalStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QLabel>

#include <cmath>

namespace calendar {

QColor CalStyle::primaryText() {
    return zent::ZentTheme::primary().current();
}

}  // namespace calendar
