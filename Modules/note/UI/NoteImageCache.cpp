/*
 * Keeps decoded images in a map by path, beside a list of the same paths in order of use. image()
 * compares the file's modification time, then serves the entry or decodes the file again, and
 * trims from the list's tail once the held bytes pass the limit. Callers share ownership, so an
 * image dropped here lives on while someone still holds it.
 */
#include "NoteImageCache.h"

#include <QDateTime>
#include <QFileInfo>

#include <list>
#include <map>

namespace note {
namespace {

struct Entry {
    std::shared_ptr<const QImage> image;
    QDateTime modified;
    std::list<QString>::iterator use;
};

struct Cache {
    std::map<QString, Entry> entries;
    std::list<QString> uses;  // most recent first
    // A screenful of large photos, not every image of every note ever opened.
    qint64 limit = 96ll << 20;
    qint64 held = 0;

    void drop(std::map<QString, Entry>::iterator it) {
        held -= it->second.image->sizeInBytes();
        uses.erase(it->second.use);
        entries.erase(it);
    }
    void trim() {
        while (held > limit && !uses.empty()) drop(entries.find(uses.back()));
    }
};

Cache& cache() {
    static Cache c;
    return c;
}

}  // namespace

std::shared_ptr<const QImage> NoteImageCache::image(const QString& path) {
    QFileInfo info(path);
    if (!info.exists()) return nullptr;
    QDateTime modified = info.lastModified();
    if (!modified.isValid()) return nullptr;
    Cache& c = cache();
    auto it = c.entries.find(path);
    if (it != c.entries.end() && it->second.modified == modified) {
        // splice() moves the list node without copying it, so the iterator stored in the entry
        // stays valid.
        c.uses.splice(c.uses.begin(), c.uses, it->second.use);
        return it->second.image;
    }
    auto loaded = std::make_shared<QImage>(path);
    if (loaded->isNull() || loaded->width() <= 0) return nullptr;  // an older entry stays
    if (it != c.entries.end()) c.drop(it);
    if (loaded->sizeInBytes() > c.limit) return loaded;
    c.uses.push_front(path);
    c.entries[path] = {loaded, modified, c.uses.begin()};
    c.held += loaded->sizeInBytes();
    // Two 4000 by 3000 images at 4 bytes a pixel hold 96,000,000 bytes, under the default
    // 100,663,296; a third pushes out the least recently used. The new entry fits the limit by
    // itself, so trim() stops before reaching it.
    c.trim();
    return loaded;
}

void NoteImageCache::setLimit(qint64 bytes) {
    Cache& c = cache();
    c.limit = bytes;
    c.trim();
}

qint64 NoteImageCache::limit() {
    return cache().limit;
}

qint64 NoteImageCache::bytesHeld() {
    return cache().held;
}

}  // namespace note
