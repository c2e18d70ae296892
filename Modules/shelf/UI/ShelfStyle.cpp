/*
 * Holds the shelf's orange, built once from two fixed colours and handed out by reference.
 */
#include "ShelfStyle.h"

#include "ZentKit/Theme/ZentTheme.h"

#include <QLabel>

#include <cmath>

namespace shelf {

const zent::ZentDynamicColor& ShelfStyle::orange() {
    static const zent::ZentDynamicColor orange = zent::ZentTheme::dynamic(QColor(255, 149, 0), QColor(255, 159, 10));
    return orange;
}

}  // namespace shelf
