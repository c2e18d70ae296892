#pragma once
// A font of the application's family at a size in pixels, as the toolbar and settings draw them.
#include <QFont>

#include <cmath>

namespace screenshot {

inline QFont pixelFont(double size, QFont::Weight weight = QFont::Normal) {
    QFont font;
    font.setPixelSize(static_cast<int>(std::lround(size)));
    font.setWeight(weight);
    return font;
}

}  // namespace screenshot
