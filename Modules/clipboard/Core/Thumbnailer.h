#pragma once
// Thumbnails of image entries, drawn by the image plug-in (ThumbnailImage.h) into the image folder.
#include "clipboard/Core/ImageFolder.h"
#include "clipboard/Core/ThumbnailImage.h"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace clipboard {

// Creates thumb_<ts>.png (or a free variant) in the folder and draws into it; the file is
// removed again when drawing fails, the plug-in's absence included.
std::optional<std::filesystem::path> drawThumbnail(const ImageFolder& images, const std::filesystem::path& source,
                                                   std::int64_t ts);

}  // namespace clipboard
