/*
 * Keeps recently used images in memory within a byte budget. The list runs from the newest use to
 * the oldest, and the index points into it; both change under one lock.
 */
#include "ImageCache.h"

namespace clipboard {

namespace {
std::size_t sizeOf(const QImage& image) {
    return static_cast<std::size_t>(image.sizeInBytes());
}
}  // namespace

QImage ImageCache::get(const std::string& key, const std::function<QImage()>& read) {
    {
        std::lock_guard guard(lock_);
        if (auto it = index_.find(key); it != index_.end()) {
            // Splicing moves the node without copying, and the iterator in the index stays valid.
            order_.splice(order_.begin(), order_, it->second);
            return it->second->second;
        }
    }
    // Read outside the lock: a slow file must not hold up the other callers.
    QImage image = read();
    std::size_t size = sizeOf(image);
    // Null or oversized images go to the caller uncached.
    if (image.isNull() || size > budget_) return image;
    std::lock_guard guard(lock_);
    if (auto it = index_.find(key); it != index_.end()) {
        // Another caller read it meanwhile: keep one copy.
        order_.splice(order_.begin(), order_, it->second);
        return it->second->second;
    }
    // With a budget of 100 and 90 held, adding 20 drops the oldest until 80 or less remain.
    while (bytes_ + size > budget_ && !order_.empty()) {
        bytes_ -= sizeOf(order_.back().second);
        index_.erase(order_.back().first);
        order_.pop_back();
    }
    order_.emplace_front(key, image);
    index_[key] = order_.begin();
    bytes_ += size;
    return image;
}

std::size_t ImageCache::bytes() const {
    std::lock_guard guard(lock_);
    return bytes_;
}

bool ImageCache::holds(const std::string& key) const {
    std::lock_guard guard(lock_);
    return index_.count(key) > 0;
}

}  // namespace clipboard
