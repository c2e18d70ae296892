#include "ZentOCR/PngDecode.h"

#include <leptonica/allheaders.h>
#include <png.h>

#include <bit>

namespace zent::ocr {

// The library keeps a 32-bit pixel as one word, red in the high byte and alpha in the low one:
// in memory on a little-endian machine that is A, B, G, R, which libpng writes directly.
static_assert(std::endian::native == std::endian::little, "pixels are decoded straight into the image's words");

PixPtr decodePng(std::string_view bytes, std::size_t maxPixels) {
    // The simplified reading interface keeps its errors and warnings in the image record
    // instead of printing them.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return nullptr;
    if (image.width == 0 || image.height == 0 ||
        static_cast<std::size_t>(image.width) * image.height > maxPixels) {
        png_image_free(&image);
        return nullptr;
    }
    image.format = PNG_FORMAT_ABGR;
    PixPtr pix(pixCreateNoInit(static_cast<l_int32>(image.width), static_cast<l_int32>(image.height), 32));
    if (!pix) {
        png_image_free(&image);
        return nullptr;
    }
    pixSetSpp(pix.get(), 4);
    // Into the image itself: no second copy of a large picture.
    if (!png_image_finish_read(&image, nullptr, pixGetData(pix.get()), pixGetWpl(pix.get()) * 4, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    return pix;
}

}  // namespace zent::ocr
