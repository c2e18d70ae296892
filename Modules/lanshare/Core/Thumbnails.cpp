/*
 * Serves thumbnails from a least-recently-used cache in memory and makes missing ones through the
 * plug-in's entry point. get opens the source through SharedFolder, builds a key from its fstat
 * data, and on a miss reads the file, has it scaled and passes the result to remember. entries_
 * and uses_ hold the same keys, and bytes_ is the sum of the cached JPEG sizes; the three must
 * change together.
 */
#include "lanshare/Core/Thumbnails.h"

#include "lanshare/Core/ThumbnailPlugin.h"
#include "lanshare/Core/Validators.h"

#include "ZentBase/ProgramPlugin.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>

namespace lanshare {

std::optional<std::string> makeThumbnail(std::string_view fileBytes, int side) {
    MakeThumbnail make = nullptr;
    try {
        make = zent::keptPluginEntry<MakeThumbnail>(zent::besideProgram(thumbnailPluginFileName), makeThumbnailSymbol);
    } catch (const std::exception& error) {
        // Listings go on without pictures; said once, not for every file.
        static std::once_flag said;
        std::call_once(said, [&] { std::fprintf(stderr, "lanshare: no thumbnails: %s\n", error.what()); });
        return std::nullopt;
    }
    return make(fileBytes, side);
}

std::optional<Thumbnails::Picture> Thumbnails::get(const SharedFolder& folder, std::string_view relativePath) {
    std::optional<OpenedPath> found = folder.open(relativePath, O_PATH);
    struct stat info {};
    if (!found || ::fstat(found->file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > maxSourceBytes)
        return std::nullopt;
    const Validators validators = Validators::of(info);
    // Inode numbers are unique only within a device, hence the prefix. A changed file gets a new
    // key, and its old picture simply ages out.
    const std::string key = std::to_string(info.st_dev) + ":" + validators.etag;
    if (auto hit = entries_.find(key); hit != entries_.end()) {
        // splice moves the list node without invalidating iterators, so the stored use stays
        // correct.
        uses_.splice(uses_.begin(), uses_, hit->second.use);
        return hit->second.picture;
    }
    // An O_PATH descriptor cannot be read from. Opening it again through /proc reaches the same
    // file even if the path has been renamed or replaced since.
    const std::string self = "/proc/self/fd/" + std::to_string(found->file.get());
    FileHandle file(::open(self.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!file) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(info.st_size), '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(file.get(), bytes.data() + got, bytes.size() - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    std::optional<std::string> jpeg = makeThumbnail(bytes, side);
    if (!jpeg) return std::nullopt;
    Picture picture{std::move(*jpeg), validators.etag};
    remember(key, picture);
    return picture;
}

void Thumbnails::remember(const std::string& key, Picture picture) {
    // Counted before the move below empties picture. The key must not be cached yet, or its size
    // would count twice; get calls this only after a miss.
    bytes_ += picture.jpeg.size();
    uses_.push_front(key);
    entries_[key] = Entry{std::move(picture), uses_.begin()};
    while (!uses_.empty() && (entries_.size() > maxCount || bytes_ > maxBytes)) {
        auto last = entries_.find(uses_.back());
        bytes_ -= last->second.picture.jpeg.size();
        entries_.erase(last);
        uses_.pop_back();
    }
}

}  // namespace lanshare
