#include "ClipImages.h"

#include <QImageReader>

#include <functional>
#include <map>
#include <mutex>

namespace clipboard {
namespace ClipImages {
namespace {

struct Cache {
    std::mutex lock;
    std::map<std::string, QImage> images;

    QImage get(const std::string& path, const std::function<QImage()>& read) {
        {
            std::lock_guard guard(lock);
            if (auto it = images.find(path); it != images.end()) return it->second;
        }
        QImage image = read();
        if (image.isNull()) return image;
        std::lock_guard guard(lock);
        images[path] = image;
        return image;
    }
};

Cache& thumbs() {
    static Cache cache;
    return cache;
}

Cache& icons() {
    static Cache cache;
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
