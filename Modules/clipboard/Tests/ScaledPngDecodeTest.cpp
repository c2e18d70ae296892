// PNG thumbnails shrunk while they are read: the same pixels as shrinking the whole picture,
// for every kind of PNG, and silence for a damaged one.
#include "PatternPng.h"
#include "TestSupport.h"

#include "clipboard/Core/ImageBounds.h"
#include "clipboard/Core/ImageFolder.h"
#include "clipboard/Core/ScaledPngDecode.h"
#include "clipboard/Core/Thumbnailer.h"

#include "ZentTesting/StderrCapture.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace clipboard;
using namespace clipboard::test;
using zent::ocr::PixPtr;

namespace {

using zent::testing::stderrOf;

// The whole pattern shrunk by Leptonica's area mapping, colour and alpha apart.
PixPtr referenceScaled(const PatternPng& spec, ScaledSize size) {
    // composeRGBPixel leaves the alpha byte at zero and area mapping averages only the three
    // colours, so alpha is kept in an 8-bit image of its own. Colours are not weighted by alpha: a
    // transparent pixel counts as much as an opaque one.
    PixPtr full(pixCreate(spec.width, spec.height, 32));
    PixPtr alpha(pixCreate(spec.width, spec.height, 8));
    for (int y = 0; y < spec.height; ++y)
        for (int x = 0; x < spec.width; ++x) {
            const auto [r, g, b, a] = patternAt(spec, x, y);
            l_uint32 value = 0;
            composeRGBPixel(r, g, b, &value);
            pixSetPixel(full.get(), x, y, value);
            pixSetPixel(alpha.get(), x, y, a);
        }
    // The factors come from the rounded target size, not from one common ratio, so they can differ
    // slightly between the axes.
    const float sx = static_cast<float>(size.width) / spec.width, sy = static_cast<float>(size.height) / spec.height;
    PixPtr out(pixScaleAreaMap(full.get(), sx, sy));
    PixPtr alphaOut(pixScaleAreaMap(alpha.get(), sx, sy));
    // Puts the shrunk alpha into the low byte of each pixel, where largestDifference compares it
    // like a colour.
    pixSetRGBComponent(out.get(), alphaOut.get(), L_ALPHA_CHANNEL);
    return out;
}

// The largest difference in any channel between the two images.
int largestDifference(PIX* a, PIX* b) {
    // The loops follow the size of the first image, so the caller has to make sure beforehand that
    // both sizes agree.
    int worst = 0;
    for (int y = 0; y < pixGetHeight(a); ++y)
        for (int x = 0; x < pixGetWidth(a); ++x) {
            l_uint32 p = 0, q = 0;
            pixGetPixel(a, x, y, &p);
            pixGetPixel(b, x, y, &q);
            // Shifts 0, 8, 16 and 24 visit alpha, blue, green and red in Leptonica's pixel layout.
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(int((p >> shift) & 0xff) - int((q >> shift) & 0xff)));
        }
    return worst;
}

const char* nameOf(PngKind kind) {
    switch (kind) {
    case PngKind::RGBA: return "RGBA";
    case PngKind::RGB: return "RGB";
    case PngKind::Gray: return "gray";
    case PngKind::GrayAlpha: return "gray+alpha";
    case PngKind::RGB16: return "16-bit RGB";
    case PngKind::PaletteWithAlpha: return "palette+tRNS";
    }
    return "";
}

// The palette kind counts because its tRNS chunk gives the entries opacity. The tests use this to
// decide whether the alpha byte means anything.
bool hasAlpha(PngKind kind) {
    return kind == PngKind::RGBA || kind == PngKind::GrayAlpha || kind == PngKind::PaletteWithAlpha;
}

TEST(ScaledPngDecode, ShrinksAsTheWholePictureWouldBeShrunk) {
    const PatternPng cases[] = {
        {1000, 600, PngKind::RGBA},   {1000, 600, PngKind::RGB},
        {600, 1000, PngKind::Gray},   {1000, 600, PngKind::GrayAlpha},
        {1000, 600, PngKind::RGB16},  {1000, 600, PngKind::PaletteWithAlpha},
        {1000, 600, PngKind::RGBA, true},
        // Past the size up to which an interlaced picture is put together whole.
        {2600, 1600, PngKind::RGBA, true},
    };
    for (const PatternPng& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.kind)) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                     (c.interlaced ? " interlaced" : ""));
        const ScaledSize size = fitWithin(c.width, c.height, thumbnailSide);
        PixPtr got = decodePngScaled(patternPngBytes(c), thumbnailSide, maxImagePixels);
        ASSERT_TRUE(got);
        ASSERT_EQ(pixGetWidth(got.get()), size.width);
        ASSERT_EQ(pixGetHeight(got.get()), size.height);
        EXPECT_EQ(pixGetSpp(got.get()), hasAlpha(c.kind) ? 4 : 3);
        // For kinds without alpha the reference is built with 255 everywhere. Setting the same
        // here keeps the unused byte out of the comparison.
        if (!hasAlpha(c.kind)) pixSetComponentArbitrary(got.get(), L_ALPHA_CHANNEL, 255);
        // Three levels out of 255 leave room for rounding differences between shrinking row by row
        // and shrinking the whole picture.
        EXPECT_LE(largestDifference(got.get(), referenceScaled(c, size).get()), 3);
    }
}

// Without shrinking there is no rounding to allow for, so the values must match patternAt exactly.
// The 1x1 interlaced case leaves six of the seven Adam7 passes empty.
TEST(ScaledPngDecode, SmallPicturesKeepEveryPixel) {
    const PatternPng cases[] = {
        {300, 200, PngKind::RGBA}, {300, 200, PngKind::Gray}, {300, 200, PngKind::RGB16},
        {300, 200, PngKind::PaletteWithAlpha}, {300, 200, PngKind::RGBA, true}, {1, 1, PngKind::GrayAlpha, true},
    };
    for (const PatternPng& c : cases) {
        SCOPED_TRACE(std::string(nameOf(c.kind)) + (c.interlaced ? " interlaced" : ""));
        PixPtr got = decodePngScaled(patternPngBytes(c), thumbnailSide, maxImagePixels);
        ASSERT_TRUE(got);
        ASSERT_EQ(pixGetWidth(got.get()), c.width);
        ASSERT_EQ(pixGetHeight(got.get()), c.height);
        // Counted rather than checked pixel by pixel, so a broken decoder reports one number and
        // not up to 60,000 failures.
        int mismatches = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                l_uint32 value = 0;
                pixGetPixel(got.get(), x, y, &value);
                l_int32 r = 0, g = 0, b = 0, a = 0;
                extractRGBAValues(value, &r, &g, &b, &a);
                const auto want = patternAt(c, x, y);
                if (r != want[0] || g != want[1] || b != want[2] || (hasAlpha(c.kind) && a != want[3])) ++mismatches;
            }
        EXPECT_EQ(mismatches, 0);
    }
}

// The limit is inclusive: 200 x 100 is 20,000 pixels, which passes at 20,000 and is refused at
// 19,999.
TEST(ScaledPngDecode, RefusesTooManyPixels) {
    const std::string bytes = patternPngBytes({200, 100, PngKind::RGB});
    EXPECT_TRUE(decodePngScaled(bytes, thumbnailSide, 20'000));
    EXPECT_FALSE(decodePngScaled(bytes, thumbnailSide, 19'999));
}

TEST(ScaledPngDecode, DamagedFileGivesNothingAndSaysNothing) {
    setMsgSeverity(L_SEVERITY_NONE);  // as the backend runs: what is left on stderr is libpng's
    const std::string good = patternPngBytes({700, 500, PngKind::RGBA});
    // A chunk's data follows its four-letter type, so this is the first byte of the compressed
    // stream.
    const std::size_t data = good.find("IDAT") + 4;
    std::string flipped = good;
    // XOR with a nonzero value is certain to change the byte, and the chunk's CRC then no longer
    // matches.
    flipped[data + 100] = static_cast<char>(flipped[data + 100] ^ 0x55);
    std::string wrongSignature = good;
    wrongSignature[1] = 'Q';
    // Four length bytes precede the chunk type, so stepping back by 4 removes the whole end chunk.
    // All the pixel data is still there, yet the decoder is expected to give nothing.
    std::string noEnd = good.substr(0, good.rfind("IEND") - 4);
    // The 33 bytes kept in one case are the 8-byte signature plus the 25-byte IHDR chunk: 4
    // length, 4 type, 13 data and 4 CRC.
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut in the pixel data", good.substr(0, good.size() / 2)},
        {"cut after the header", good.substr(0, 33)},
        {"a flipped byte in the pixel data", flipped},
        {"wrong signature", wrongSignature},
        {"no end chunk", noEnd},
        {"signature only", good.substr(0, 8)},
    };
    // Declared before the image folder so that it is destroyed after it.
    TempDir dir;
    ImageFolder images(dir / "images");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PixPtr got;
        EXPECT_EQ(stderrOf([&] { got = decodePngScaled(c.bytes, thumbnailSide, maxImagePixels); }), "");
        EXPECT_FALSE(got);
        const fs::path file = dir / "damaged.png";
        // The temporary stream closes at the end of the statement, so the bytes are on disk before
        // drawThumbnail reads them. Opening it truncates the file left by the previous case.
        std::ofstream(file, std::ios::binary) << c.bytes;
        std::optional<fs::path> thumb;
        EXPECT_EQ(stderrOf([&] { thumb = drawThumbnail(images, file, 7); }), "");
        EXPECT_FALSE(thumb);
    }
    // Checked once after all the cases: a failed thumbnail must not leave even a partial file
    // behind.
    EXPECT_TRUE(fs::is_empty(images.dir()));
}

}  // namespace
