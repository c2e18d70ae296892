#pragma once
// PNG files decoded without a word on stderr: libpng's own handlers print every complaint about
// a damaged file, and a backend's stderr is its log, one line per real event.
#include "ZentOCR/ImageHeader.h"
#include "ZentOCR/PixImage.h"

#include <string_view>

namespace zent::ocr {

inline bool looksLikePng(std::string_view bytes) {
    return bytes.size() >= 8 && bytes.substr(0, 8) == std::string_view("\x89PNG\r\n\x1a\n", 8);
}

// A 32-bit RGBA image; none when the file is damaged or larger than maxPixels.
PixPtr decodePng(std::string_view bytes, std::size_t maxPixels = maxImagePixels);

}  // namespace zent::ocr
