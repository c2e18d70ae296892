#pragma once
// Images by key within a budget of bytes: when a new image would pass it, the ones used least
// recently leave first. Any thread.
#include <QImage>

#include <cstddef>
#include <functional>
#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>

namespace clipboard {

class ImageCache {
public:
    explicit ImageCache(std::size_t budgetBytes) : budget_(budgetBytes) {}

    // The cached image, or `read`'s. A null image is not kept, so the next call reads again;
    // nor is one larger than the whole budget.
    QImage get(const std::string& key, const std::function<QImage()>& read);
    std::size_t bytes() const;
    bool holds(const std::string& key) const;

private:
    using Order = std::list<std::pair<std::string, QImage>>;

    mutable std::mutex lock_;
    std::size_t budget_;
    std::size_t bytes_ = 0;
    Order order_;  // most recently used first
    std::unordered_map<std::string, Order::iterator> index_;
};

}  // namespace clipboard
