#pragma once
// The drawing of a thumbnail: PNG, longer side at most 320 pixels, turned upright. Part of the
// image plug-in (ImageWorkPlugin.h); the backend reaches it through drawThumbnail.
#include <filesystem>

namespace clipboard {

inline constexpr int thumbnailSide = 320;

// Draws the thumbnail of the image file into the open file descriptor, which it closes.
// False when the image cannot be read, is larger than the image bounds allow, or the PNG
// cannot be written.
bool makeThumb(const std::filesystem::path& source, int fd);

}  // namespace clipboard
