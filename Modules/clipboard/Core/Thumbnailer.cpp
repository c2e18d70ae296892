/*
 * Creates a thumbnail file for the plug-in to draw into, looking up the plug-in first so that its
 * absence creates nothing.
 */
#include "clipboard/Core/Thumbnailer.h"

#include "clipboard/Core/LoadedImageWork.h"

namespace clipboard {

std::optional<std::filesystem::path> drawThumbnail(const ImageFolder& images, const std::filesystem::path& source,
                                                   std::int64_t ts) {
    const ImageWork* work = loadedImageWork();
    if (work == nullptr) return std::nullopt;
    auto file = images.createThumbnail(ts);
    if (!file) return std::nullopt;
    // makeThumb closes the descriptor on failure too; just the path is left to remove.
    if (work->makeThumb(source, file->fd)) return file->path;
    images.removeOwned(file->path);
    images.finished(file->path);
    return std::nullopt;
}

}  // namespace clipboard
