#include "ClipImages.h"

#include "ImageCache.h"

#include <QImageReader>

namespace clipboard {
namespace ClipImages {
namespace {

// A thumbnail is at most 160 × 160 × 4 bytes, so some three hundred fit; icons are few and small.
ImageCache& thumbs() {
    static ImageCache cache(32u << 20);
    return cache;
}

ImageCache& icons() {
    static ImageCache cache(4u << 20);
    return cache;
}

}  // namespace

QImage downscaled(const std::string& path, int max) {
    QImageReader reader(QString::fromStdString(path));
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (size.isValid() && (size.width() > max || size.height() > max))
        reader.setScaledSize(size.scaled(max, max, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull()) return image;
    // Formats that cannot scale while reading give the full size.
    if (image.width() > max || image.height() > max)
        image = image.scaled(max, max, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage thumb(const std::string& path) {
    return thumbs().get(path, [&] { return downscaled(path, thumbSide); });
}

QImage icon(const std::string& path) {
    return icons().get(path, [&] { return QImage(QString::fromStdString(path)); });
}

}  // namespace ClipImages

std::string ago(std::int64_t ts, std::int64_t nowMs) {
    double seconds = static_cast<double>(nowMs) / 1000.0 - static_cast<double>(ts) / 1000.0;
    if (seconds < 60) return "刚刚";
    auto whole = static_cast<long long>(seconds);
    if (seconds < 3600) return std::to_string(whole / 60) + "分钟前";
    if (seconds < 86400) return std::to_string(whole / 3600) + "小时前";
    return std::to_string(whole / 86400) + "天前";
}

}  // namespace clipboard
