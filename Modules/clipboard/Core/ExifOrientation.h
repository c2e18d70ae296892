#pragma once
// The EXIF orientation tag (1-8) of an encoded image: how its stored pixels must be turned to
// stand upright. Cameras and phones write it instead of rotating the pixels.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace clipboard {

// 1 (already upright) when the image carries no readable tag. Reads JPEG (APP1), PNG (eXIf)
// and WebP (EXIF chunk); TIFF is left to the decoder, which applies its own tag.
int exifOrientation(std::string_view encoded);

// The orientation tag inside a TIFF structure (the body of an EXIF block); 1 when absent.
int tiffOrientation(std::string_view tiff);

}  // namespace clipboard
