#pragma once
#include <QRectF>
#include <QString>

#include <cstdint>
#include <functional>

namespace zent {

// One on-screen window, in global screen coordinates (points, y growing upwards).
struct ZentWindowRect {
    QRectF frame;
    QString owner;
    QString title;
    std::uint32_t windowID = 0;

    // Frames compare as rectangles: a negative extent equals its standardized form.
    bool operator==(const ZentWindowRect& other) const;
    std::size_t hash() const;
};

}  // namespace zent

template <>
struct std::hash<zent::ZentWindowRect> {
    std::size_t operator()(const zent::ZentWindowRect& rect) const { return rect.hash(); }
};
