#pragma once
// The size an image file declares, read from its header without decoding anything: a small
// file can declare a picture that takes gigabytes once decoded (a PNG of one colour
// compresses a thousandfold), so the size is weighed before the pixels are.
#include <cstdint>
#include <optional>
#include <string_view>

namespace zent::ocr {

// The one limit on decoding: four bytes a pixel, and recognition keeps a few copies.
inline constexpr std::int64_t maxImagePixels = 40'000'000;  // 8K × 5K

struct ImageSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// The size of the picture (a GIF's logical screen); none when the bytes begin no image header
// that can be read.
std::optional<ImageSize> declaredSize(std::string_view bytes);

// The pixels a decoder would allocate for the file: width × height, or all frames together
// for a GIF, whose decoder keeps every frame. None as for declaredSize.
std::optional<std::int64_t> declaredPixels(std::string_view bytes);

}  // namespace zent::ocr
