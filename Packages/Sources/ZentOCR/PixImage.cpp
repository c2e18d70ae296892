#include "ZentOCR/PixImage.h"

#include "ZentOCR/ImageFile.h"
#include "ZentOCR/ImageHeader.h"
#include "ZentOCR/PngDecode.h"

#include <leptonica/allheaders.h>

namespace zent::ocr {

void PixDeleter::operator()(Pix* pix) const {
    pixDestroy(&pix);
}

PixPtr readImage(const std::filesystem::path& path) {
    std::optional<std::string> bytes = readImageFile(path);
    if (!bytes || bytes->empty()) return nullptr;
    // No header, no decoding: a decoder that cannot weigh the file first is not let at it.
    std::optional<std::int64_t> pixels = declaredPixels(*bytes);
    if (!pixels || *pixels <= 0) return nullptr;
    if (*pixels > maxImagePixels) throw ImageFileError("图片太大(超过 4000 万像素)");
    PixPtr pix = looksLikePng(*bytes) ? decodePng(*bytes)
                                      : PixPtr(pixReadMem(reinterpret_cast<const l_uint8*>(bytes->data()), bytes->size()));
    if (!pix) return pix;
    // Screenshots of windows carry alpha; fully transparent pixels are usually black
    // underneath, which would swallow dark text.
    if (pixGetDepth(pix.get()) == 32 && pixGetSpp(pix.get()) == 4) {
        if (Pix* flat = pixAlphaBlendUniform(pix.get(), 0xffffff00)) pix.reset(flat);
    }
    return pix;
}

}  // namespace zent::ocr
