#pragma once
// Image files that are mostly header: they declare a size without carrying the pixels, as a
// small hostile file declaring a huge picture does.
#include <cstdint>
#include <string>

namespace zent::ocr::testing {

// A PNG signature, an IHDR chunk for an 8-bit RGBA picture of the given size, an IDAT chunk of
// no pixels and IEND, with valid checksums: every reader takes it for the real thing until the
// rows run out.
std::string pngDeclaring(std::uint32_t width, std::uint32_t height);

// A GIF of the given logical screen holding frames of the given size, each after an extension
// block and with a few bytes of image data that decode to nothing.
std::string gifDeclaring(int width, int height, int frames, int frameWidth, int frameHeight);

}  // namespace zent::ocr::testing
