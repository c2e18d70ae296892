#include "ImageFixtures.h"

namespace zent::ocr::testing {
namespace {

std::uint32_t crc32(const std::string& bytes) {
    std::uint32_t crc = 0xffffffffu;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string bigEndian(std::uint32_t value) {
    return {static_cast<char>(value >> 24), static_cast<char>(value >> 16), static_cast<char>(value >> 8),
            static_cast<char>(value)};
}

std::string chunk(const std::string& type, const std::string& data) {
    return bigEndian(static_cast<std::uint32_t>(data.size())) + type + data + bigEndian(crc32(type + data));
}

std::string little16(int value) {
    return {static_cast<char>(value & 0xff), static_cast<char>(value >> 8)};
}

}  // namespace

std::string pngDeclaring(std::uint32_t width, std::uint32_t height) {
    // Depth 8, colour type 6 (RGBA), deflate, adaptive filtering, not interlaced.
    const std::string header = bigEndian(width) + bigEndian(height) + std::string("\x08\x06\x00\x00\x00", 5);
    // The image data: a complete compressed stream of nothing, so the rows run out at once.
    const std::string data("\x78\x9c\x03\x00\x00\x00\x00\x01", 8);
    return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", data) + chunk("IEND", "");
}

std::string gifDeclaring(int width, int height, int frames, int frameWidth, int frameHeight) {
    std::string gif = "GIF89a" + little16(width) + little16(height) + std::string("\xf0\x00\x00", 3);
    gif += std::string(6, '\0');  // the global colour table of two entries announced above
    for (int i = 0; i < frames; ++i) {
        gif += std::string("!\xf9\x04\x00\x00\x00\x00\x00", 8);  // graphic control extension
        gif += "," + little16(0) + little16(0) + little16(frameWidth) + little16(frameHeight) + std::string(1, '\0');
        gif += std::string("\x02\x02\x4c\x01\x00", 5);  // code size, one sub-block, terminator
    }
    return gif + ";";
}

}  // namespace zent::ocr::testing
