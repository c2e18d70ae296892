#pragma once
#include <QImage>
#include <QRect>
#include <QRectF>

#include <cstdint>

namespace zent {

// One captured display: its frame in global screen points (y growing upwards) and its
// picture in pixels (first row at the top).
class ZentDisplayShot {
public:
    ZentDisplayShot(std::uint32_t displayID, QRectF frame, double scale, QImage image)
        : displayID_(displayID), frame_(frame), scale_(scale), image_(std::move(image)) {}

    std::uint32_t displayID() const { return displayID_; }
    const QRectF& frame() const { return frame_; }
    double scale() const { return scale_; }
    const QImage& image() const { return image_; }

    // The image pixels a global rectangle covers; not clipped to the image.
    QRect pixelRect(const QRectF& global) const;

private:
    std::uint32_t displayID_;
    QRectF frame_;
    double scale_;
    QImage image_;
};

}  // namespace zent
