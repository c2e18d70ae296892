/*
 * Reads an image file whole, checks the pixel count its header declares, decodes it small, turns
 * it upright and writes it as PNG to a descriptor. PNG data takes a path that shrinks while
 * decoding; other formats go through decode(), a conversion to 32 bits and scaledDown(). A failed
 * step leaves an empty PixPtr or optional, and makeThumb() still arrives at its single fclose().
 */
#include "clipboard/Core/ThumbnailImage.h"

#include "clipboard/Core/ExifOrientation.h"
#include "clipboard/Core/ScaledPngDecode.h"

#include "ZentOCR/ImageHeader.h"
#include "ZentOCR/PixImage.h"
#include "ZentOCR/PngDecode.h"

#include <leptonica/allheaders.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

namespace clipboard {
namespace {

using zent::ocr::PixPtr;

std::optional<std::string> readAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) return std::nullopt;
    return bytes;
}

PixPtr decode(const std::string& bytes) {
    const auto* data = reinterpret_cast<const l_uint8*>(bytes.data());
    l_int32 format = IFF_UNKNOWN;
    findFileFormatBuffer(data, &format);
    if (format == IFF_JFIF_JPEG) {
        // A JPEG decodes at 1/2, 1/4 or 1/8 of its size almost for free; pick the smallest
        // reduction that still leaves at least the thumbnail's size.
        l_int32 w = 0, h = 0;
        // Falls through to the general decoder when the header cannot be read.
        if (readHeaderMemJpeg(data, bytes.size(), &w, &h, nullptr, nullptr, nullptr) == 0) {
            // For a longer side of 2000, 1/8 gives 250, below 320, so the loop stops at 1/4 with
            // 500. Below 640 it ends at 1, full size.
            int reduction = 8;
            while (reduction > 1 && std::max(w, h) / reduction < thumbnailSide) reduction /= 2;
            return PixPtr(pixReadMemJpeg(data, bytes.size(), 0, reduction, nullptr, 0));
        }
    }
    return PixPtr(pixReadMem(data, bytes.size()));
}

PixPtr scaledDown(PIX* pix) {
    const ScaledSize size = fitWithin(pixGetWidth(pix), pixGetHeight(pix), thumbnailSide);
    // Covers images that need no change of size. pixClone() only adds a reference, so the caller
    // owns a PixPtr in either case.
    if (size.width == pixGetWidth(pix) && size.height == pixGetHeight(pix)) return PixPtr(pixClone(pix));
    const l_int32 wd = size.width, hd = size.height;
    PixPtr out(pixScaleToSize(pix, wd, hd));
    if (!out || pixGetSpp(pix) != 4) return out;
    // The colour scaler drops transparency; scale the alpha channel on its own and put it back.
    PixPtr alpha(pixGetRGBComponent(pix, L_ALPHA_CHANNEL));
    PixPtr alphaScaled(alpha ? pixScaleToSize(alpha.get(), wd, hd) : nullptr);
    if (alphaScaled && pixSetRGBComponent(out.get(), alphaScaled.get(), L_ALPHA_CHANNEL) == 0) pixSetSpp(out.get(), 4);
    return out;
}

// Turns stored pixels upright for the EXIF orientation tag (see the tag's eight cases).
PixPtr upright(PIX* pix, int orientation) {
    switch (orientation) {
    case 2: return PixPtr(pixFlipLR(nullptr, pix));
    case 3: return PixPtr(pixRotate180(nullptr, pix));
    case 4: return PixPtr(pixFlipTB(nullptr, pix));
    case 5: {
        // A clockwise turn and then a left-right mirror swap x and y; case 7 mirrors top to bottom
        // instead, for the other diagonal.
        PixPtr turned(pixRotate90(pix, 1));
        return PixPtr(turned ? pixFlipLR(nullptr, turned.get()) : nullptr);
    }
    case 6: return PixPtr(pixRotate90(pix, 1));
    case 7: {
        PixPtr turned(pixRotate90(pix, 1));
        return PixPtr(turned ? pixFlipTB(nullptr, turned.get()) : nullptr);
    }
    case 8: return PixPtr(pixRotate90(pix, -1));
    default: return PixPtr(pixClone(pix));
    }
}

}  // namespace

bool makeThumb(const std::filesystem::path& source, int fd) {
    FILE* out = ::fdopen(fd, "wb");
    // A failed fdopen() does not take over the descriptor, so it is closed by hand.
    if (out == nullptr) {
        ::close(fd);
        return false;
    }
    bool written = false;
    auto bytes = readAll(source);
    std::optional<std::int64_t> pixels = bytes ? zent::ocr::declaredPixels(*bytes) : std::nullopt;
    // The declared size is compared before any decoding, so an oversized image costs no pixel
    // memory.
    if (bytes && pixels && *pixels <= zent::ocr::maxImagePixels) {
        PixPtr small;
        if (zent::ocr::looksLikePng(*bytes)) {
            // Shrunk while it is read: a full-size decode of a large screenshot costs hundreds of MB.
            small = decodePngScaled(*bytes, thumbnailSide, zent::ocr::maxImagePixels);
        } else {
            PixPtr pix = decode(*bytes);
            if (pix && pixGetDepth(pix.get()) != 32) pix.reset(pixConvertTo32(pix.get()));
            small = pix ? scaledDown(pix.get()) : nullptr;
        }
        PixPtr turned = small ? upright(small.get(), exifOrientation(*bytes)) : nullptr;
        written = turned && pixWriteStreamPng(out, turned.get(), 0.0) == 0;
    }
    // fclose() comes first so that it runs even after a failure, and a flush error turns success
    // into false.
    written = (std::fclose(out) == 0) && written;
    return written;
}

}  // namespace clipboard
