/*
 * Turns a short description of a picture into a PNG, computing each row from its coordinates
 * instead of storing an image. patternAt is the one formula for the pixels: the encoder packs its
 * values into rows, and tests compare decoded pixels with the same values, so a change to it moves
 * both sides together. patternPngBytes sets up libpng and hands over to writeTo, whose output
 * returns through the write callback into a string. writePatternPng puts that string in a file.
 */
#include "PatternPng.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace clipboard::test {
namespace {

// libpng requires that an error handler never returns. The exception reaches the catch in
// patternPngBytes, which frees the libpng structs and rethrows.
void failWrite(png_structp, png_const_charp message) { throw std::runtime_error(message); }

int colorTypeOf(PngKind kind) {
    switch (kind) {
    case PngKind::RGBA: return PNG_COLOR_TYPE_RGBA;
    case PngKind::RGB: case PngKind::RGB16: return PNG_COLOR_TYPE_RGB;
    case PngKind::Gray: return PNG_COLOR_TYPE_GRAY;
    case PngKind::GrayAlpha: return PNG_COLOR_TYPE_GRAY_ALPHA;
    case PngKind::PaletteWithAlpha: return PNG_COLOR_TYPE_PALETTE;
    }
    return PNG_COLOR_TYPE_RGBA;
}

void appendRow(const PatternPng& spec, int y, std::vector<png_byte>& row) {
    row.clear();
    for (int x = 0; x < spec.width; ++x) {
        const auto [r, g, b, a] = patternAt(spec, x, y);
        switch (spec.kind) {
        case PngKind::RGBA: row.insert(row.end(), {png_byte(r), png_byte(g), png_byte(b), png_byte(a)}); break;
        case PngKind::RGB: row.insert(row.end(), {png_byte(r), png_byte(g), png_byte(b)}); break;
        case PngKind::Gray: row.push_back(png_byte(r)); break;
        case PngKind::GrayAlpha: row.insert(row.end(), {png_byte(r), png_byte(a)}); break;
        // PNG stores 16-bit samples high byte first. Repeating the byte makes 128 into 0x8080 =
        // 32896, so the high byte alone gives back the 8-bit value.
        case PngKind::RGB16:
            for (int v : {r, g, b}) row.insert(row.end(), {png_byte(v), png_byte(v)});  // v × 257
            break;
        // The sample is a palette index. Index r selects grey r with opacity r, which is what
        // patternAt promises for this kind.
        case PngKind::PaletteWithAlpha: row.push_back(png_byte(r)); break;
        }
    }
}

void writeTo(png_structp png, png_infop info, const PatternPng& spec) {
    const int depth = spec.kind == PngKind::RGB16 ? 16 : 8;
    png_set_IHDR(png, info, spec.width, spec.height, depth, colorTypeOf(spec.kind),
                 spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (spec.kind == PngKind::PaletteWithAlpha) {
        // Entry i is grey i with opacity i.
        png_color palette[256];
        png_byte alpha[256];
        for (int i = 0; i < 256; ++i) {
            palette[i] = {png_byte(i), png_byte(i), png_byte(i)};
            alpha[i] = png_byte(i);
        }
        png_set_PLTE(png, info, palette, 256);
        png_set_tRNS(png, info, alpha, 256, nullptr);
    }
    png_write_info(png, info);
    // Adam7 needs the whole picture passed once per pass, seven times over, and libpng picks out
    // the pixels each pass needs. The rows are therefore computed afresh every time.
    const int passes = spec.interlaced ? png_set_interlace_handling(png) : 1;
    std::vector<png_byte> row;
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < spec.height; ++y) {
            appendRow(spec, y, row);
            png_write_row(png, row.data());
        }
    png_write_end(png, nullptr);
}

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

}  // namespace

std::array<int, 4> patternAt(const PatternPng& spec, int x, int y) {
    // Scaled so that the last column reaches exactly 255: at width 1000, x = 500 gives 127 and x =
    // 999 gives 255. A width of 1 would divide by zero, so it gives 0.
    const int r = spec.width > 1 ? x * 255 / (spec.width - 1) : 0;
    const int g = spec.height > 1 ? y * 255 / (spec.height - 1) : 0;
    const int b = spec.checkered ? ((x + y) % 2 == 0 ? 255 : 0)
                                 : (spec.width + spec.height > 2 ? (x + y) * 255 / (spec.width + spec.height - 2) : 0);
    switch (spec.kind) {
    // Alpha runs from 255 at the left edge to 128 at the right, so no pixel of this kind is fully
    // transparent.
    case PngKind::RGBA: return {r, g, b, 255 - r / 2};
    case PngKind::RGB: case PngKind::RGB16: return {r, g, b, 255};
    case PngKind::Gray: return {r, r, r, 255};
    case PngKind::GrayAlpha: return {r, r, r, 255 - r / 2};
    case PngKind::PaletteWithAlpha: return {r, r, r, r};
    }
    return {};
}

std::string patternPngBytes(const PatternPng& spec) {
    std::string bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, failWrite, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &bytes, appendBytes, nullptr);
    try {
        writeTo(png, info, spec);
    } catch (...) {
        png_destroy_write_struct(&png, &info);
        throw;
    }
    png_destroy_write_struct(&png, &info);
    return bytes;
}

void writePatternPng(const std::filesystem::path& file, const PatternPng& spec) {
    const std::string bytes = patternPngBytes(spec);
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace clipboard::test
