#pragma once
// Thumbnails of image entries: PNG, longer side at most 320 pixels, drawn upright.
#include "clipboard/Core/ImageFolder.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace clipboard {

inline constexpr int thumbnailSide = 320;

// Draws the thumbnail of the image file into the open file descriptor, which it closes.
// False when the image cannot be read, is larger than the image bounds allow, or the PNG
// cannot be written.
bool makeThumb(const std::filesystem::path& source, int fd);

// Creates thumb_<ts>.png (or a free variant) in the folder and draws into it; the file is
// removed again when drawing fails.
std::optional<std::filesystem::path> drawThumbnail(const ImageFolder& images, const std::filesystem::path& source,
                                                   std::int64_t ts);

}  // namespace clipboard
