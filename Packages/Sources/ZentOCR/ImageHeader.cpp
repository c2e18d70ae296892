#include "ZentOCR/ImageHeader.h"

#include "ZentOCR/PngDecode.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstddef>

namespace zent::ocr {
namespace {

struct Header {
    ImageSize size;
    std::int64_t pixels = 0;  // what decoding allocates
};

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

std::int64_t littleEndian16(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]) | static_cast<unsigned char>(bytes[at + 1]) << 8;
}

// The signature, then the IHDR chunk: length, type, width, height. Either side is at most
// 2^31 - 1; a larger one marks a damaged file.
std::optional<Header> pngHeader(std::string_view bytes) {
    if (bytes.size() < 24 || bytes.substr(12, 4) != "IHDR") return std::nullopt;
    const ImageSize size{bigEndian32(bytes, 16), bigEndian32(bytes, 20)};
    if (size.width > 0x7fffffff || size.height > 0x7fffffff) return std::nullopt;
    return Header{size, size.width * size.height};
}

// Skips a run of data sub-blocks (a size byte, that many bytes, ..., a zero byte); false when
// the bytes end first.
bool skipSubBlocks(std::string_view bytes, std::size_t& at) {
    while (at < bytes.size()) {
        const std::size_t size = static_cast<unsigned char>(bytes[at++]);
        if (size == 0) return true;
        at += size;
    }
    return false;
}

// The logical screen, then every image descriptor: the decoder allocates each frame whole.
// The library's own header reader decodes a GIF completely, so it cannot weigh one first.
std::optional<Header> gifHeader(std::string_view bytes) {
    if (bytes.size() < 13) return std::nullopt;
    const ImageSize screen{littleEndian16(bytes, 6), littleEndian16(bytes, 8)};
    std::int64_t frames = 0;
    const auto flags = static_cast<unsigned char>(bytes[10]);
    std::size_t at = 13 + ((flags & 0x80) != 0 ? 3u << ((flags & 7) + 1) : 0u);
    while (at < bytes.size()) {
        const char block = bytes[at++];
        if (block == ';') break;
        if (block == '!') {
            if (++at > bytes.size() || !skipSubBlocks(bytes, at)) break;  // the label, then its data
        } else if (block == ',') {
            if (at + 9 > bytes.size()) break;
            frames += littleEndian16(bytes, at + 4) * littleEndian16(bytes, at + 6);
            const auto local = static_cast<unsigned char>(bytes[at + 8]);
            at += 9 + ((local & 0x80) != 0 ? 3u << ((local & 7) + 1) : 0u) + 1;  // then the code size
            if (at > bytes.size() || !skipSubBlocks(bytes, at)) break;
        } else {
            break;  // damaged: the decoder stops here too
        }
    }
    return Header{screen, std::max(screen.width * screen.height, frames)};
}

std::optional<Header> header(std::string_view bytes) {
    if (looksLikePng(bytes)) return pngHeader(bytes);
    if (bytes.substr(0, 6) == "GIF87a" || bytes.substr(0, 6) == "GIF89a") return gifHeader(bytes);
    l_int32 format = 0, width = 0, height = 0, bps = 0, spp = 0, colormap = 0;
    if (pixReadHeaderMem(reinterpret_cast<const l_uint8*>(bytes.data()), bytes.size(), &format, &width, &height, &bps,
                         &spp, &colormap) != 0 ||
        width <= 0 || height <= 0)
        return std::nullopt;
    return Header{ImageSize{width, height}, static_cast<std::int64_t>(width) * height};
}

}  // namespace

std::optional<ImageSize> declaredSize(std::string_view bytes) {
    std::optional<Header> found = header(bytes);
    if (!found) return std::nullopt;
    return found->size;
}

std::optional<std::int64_t> declaredPixels(std::string_view bytes) {
    std::optional<Header> found = header(bytes);
    if (!found) return std::nullopt;
    return found->pixels;
}

}  // namespace zent::ocr
