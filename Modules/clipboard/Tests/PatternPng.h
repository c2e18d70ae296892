#pragma once
// PNG files of any size written row by row, so that a test can make a huge one without holding
// its pixels: a gradient in red (across) and green (down), in blue a diagonal one or a
// one-pixel checkerboard, and alpha that fades across when the format has it.
#include <array>
#include <filesystem>
#include <string>

namespace clipboard::test {

enum class PngKind { RGBA, RGB, Gray, GrayAlpha, RGB16, PaletteWithAlpha };

struct PatternPng {
    int width = 0;
    int height = 0;
    PngKind kind = PngKind::RGBA;
    bool interlaced = false;
    bool checkered = false;
};

void writePatternPng(const std::filesystem::path& file, const PatternPng& spec);
std::string patternPngBytes(const PatternPng& spec);

// The pixel as red, green, blue, alpha that a correct decoder gives at (x, y).
std::array<int, 4> patternAt(const PatternPng& spec, int x, int y);

}  // namespace clipboard::test
