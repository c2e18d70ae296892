#include "ShelfStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QLabel>

#include <cmath>

namespace shelf {

QColor ShelfStyle::orange() {
    static const zent::ZentDynamicColor orange = zent::ZentTheme::dynamic(QColor(255, 149, 0), QColor(255, 159, 10));
    return orange.current();
}

}  // namespace shelf
