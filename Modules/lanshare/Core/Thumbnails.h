#pragma once
// Small pictures of the JPEG and PNG files in a listing, made on the server so that a phone
// does not fetch whole photos to show a list. Made once per version of a file and kept, within
// a bound on their number and their bytes; pictures too large to open safely get none.
#include "lanshare/Core/SharedFolder.h"

#include <cstdint>
#include <list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace lanshare {

// A JPEG no wider or taller than `side`, from the bytes of a JPEG or PNG file; none when they
// do not decode or the picture is beyond the limits.
std::optional<std::string> makeThumbnail(std::string_view fileBytes, int side);

class Thumbnails {
public:
    static constexpr int side = 160;
    static constexpr std::size_t maxCount = 512;
    static constexpr std::size_t maxBytes = 16 << 20;
    // Larger files are not read to make a thumbnail.
    static constexpr std::int64_t maxSourceBytes = 64 << 20;

    struct Picture {
        std::string jpeg;
        std::string etag;  // the source file's, so a browser can revalidate
    };

    // The thumbnail of the file at the decoded relative path. Used by one thread at a time.
    std::optional<Picture> get(const SharedFolder& folder, std::string_view relativePath);

private:
    struct Entry {
        Picture picture;
        std::list<std::string>::iterator use;
    };
    void remember(const std::string& key, Picture picture);

    std::unordered_map<std::string, Entry> entries_;  // by device, inode, size and time
    std::list<std::string> uses_;  // most recent first
    std::size_t bytes_ = 0;
};

}  // namespace lanshare
