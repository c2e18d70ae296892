#include "ZentOCR/PngDecode.h"

#include <leptonica/allheaders.h>
#include <png.h>

#include <vector>

namespace zent::ocr {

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
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return nullptr;
    }
    const auto width = static_cast<l_int32>(image.width), height = static_cast<l_int32>(image.height);
    PixPtr pix(pixCreate(width, height, 32));
    if (!pix) return nullptr;
    pixSetSpp(pix.get(), 4);
    l_uint32* data = pixGetData(pix.get());
    const l_int32 wpl = pixGetWpl(pix.get());
    const png_byte* from = rgba.data();
    for (l_int32 y = 0; y < height; ++y) {
        l_uint32* line = data + static_cast<std::size_t>(y) * wpl;
        for (l_int32 x = 0; x < width; ++x, from += 4) composeRGBAPixel(from[0], from[1], from[2], from[3], line + x);
    }
    return pix;
}

}  // namespace zent::ocr
