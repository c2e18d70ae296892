#include "NoteImageCache.h"

#include <QDateTime>
#include <QFileInfo>

#include <map>

namespace note {
namespace {

struct Entry {
    std::shared_ptr<const QImage> image;
    QDateTime modified;
};

std::map<QString, Entry>& cache() {
    static std::map<QString, Entry> entries;
    return entries;
}

}  // namespace

std::shared_ptr<const QImage> NoteImageCache::image(const QString& path) {
    QFileInfo info(path);
    if (!info.exists()) return nullptr;
    QDateTime modified = info.lastModified();
    if (!modified.isValid()) return nullptr;
    auto& entries = cache();
    auto it = entries.find(path);
    if (it != entries.end() && it->second.modified == modified) return it->second.image;
    auto loaded = std::make_shared<QImage>(path);
    if (loaded->isNull() || loaded->width() <= 0) return nullptr;  // an older entry stays
    entries[path] = {loaded, modified};
    return loaded;
}

}  // namespace note
