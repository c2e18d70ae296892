#pragma once
// PNG thumbnails decoded row by row and box-filtered while they are read: memory follows the
// thumbnail's size and one source row, never the whole picture.
#include "ZentOCR/PixImage.h"

#include <cstdint>
#include <string_view>

namespace clipboard {

struct ScaledSize {
    int width = 0, height = 0;
    bool operator==(const ScaledSize&) const = default;
};

// The size of an image shrunk so that its longer side is at most `side`; smaller images keep theirs.
ScaledSize fitWithin(int width, int height, int side);

// A 32-bit image of fitWithin's size, each pixel the mean of the source pixels it covers, with
// an alpha channel (spp 4) when the PNG has transparency; none when the PNG is damaged, empty
// or has more than maxPixels pixels. Prints nothing. Interlaced images are averaged from their
// last pass (the odd rows) alone.
zent::ocr::PixPtr decodePngScaled(std::string_view bytes, int side, std::int64_t maxPixels);

}  // namespace clipboard
