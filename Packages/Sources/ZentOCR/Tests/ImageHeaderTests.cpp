// What an image file's header declares, weighed without decoding: PNG and GIF read by hand
// (the library decodes a whole GIF to tell its size), the other formats by the library.
#include "ImageFixtures.h"
#include "ZentOCR/ImageHeader.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <optional>
#include <string>

namespace zent::ocr {
namespace {

// Encodes a blank 8-bit picture in memory in the given format, so cases for formats without a
// hand-made fixture start from a complete file the library wrote itself.
std::string written(int width, int height, l_int32 format) {
    Pix* pix = pixCreate(width, height, 8);
    l_uint8* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(pixWriteMem(&data, &size, pix, format), 0);
    pixDestroy(&pix);
    // The buffer belongs to Leptonica's allocator: its bytes are copied out before lept_free gives
    // it back.
    std::string bytes(reinterpret_cast<const char*>(data), size);
    lept_free(data);
    return bytes;
}

// Expected pixels are the larger of a GIF's screen area and the sum of its frames: three 1000x1000
// frames on a 100x100 screen give 3,000,000, while one 10x10 frame on a 20000x20000 screen gives
// 400,000,000. The reported size stays that of the screen in both.
TEST(ImageHeader, DeclaredSizeAndDecodingCostOfEachKindOfFile) {
    // Also the source of the two cut cases: 20 bytes end after the width, before the height, and 8
    // bytes hold the signature alone.
    const std::string png = testing::pngDeclaring(16000, 16000);
    struct Case {
        const char* name;
        std::string bytes;
        // Empty when neither a cost nor a size may be reported; width and height then keep their
        // zeros and are not compared.
        std::optional<std::int64_t> pixels;
        std::int64_t width = 0, height = 0;
    } cases[] = {
        {"huge PNG, 300 bytes", png, 256'000'000, 16000, 16000},
        {"PNG wider than libpng allows", testing::pngDeclaring(70'000'000, 1), 70'000'000, 70'000'000, 1},
        {"PNG beyond 32-bit pixel counts", testing::pngDeclaring(0x7fffffff, 0x7fffffff),
         std::int64_t{0x7fffffff} * 0x7fffffff, 0x7fffffff, 0x7fffffff},
        {"PNG beyond the format's own limit", testing::pngDeclaring(0xffffffff, 0xffffffff), std::nullopt},
        {"PNG cut inside its header", png.substr(0, 20), std::nullopt},
        {"PNG signature alone", png.substr(0, 8), std::nullopt},
        {"GIF: every frame counts", testing::gifDeclaring(100, 100, 3, 1000, 1000), 3'000'000, 100, 100},
        {"GIF: a huge screen", testing::gifDeclaring(20000, 20000, 1, 10, 10), 400'000'000, 20000, 20000},
        {"GIF cut after its screen", testing::gifDeclaring(300, 200, 1, 10, 10).substr(0, 13), 60'000, 300, 200},
        {"GIF cut inside its last frame", testing::gifDeclaring(10, 10, 2, 2000, 1000).substr(0, 61), 4'000'000, 10,
         10},
        {"BMP, read by the library", written(640, 480, IFF_BMP), 640 * 480, 640, 480},
        {"text", "plain text, not a picture", std::nullopt},
        {"nothing", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(declaredPixels(c.bytes), c.pixels);
        std::optional<ImageSize> size = declaredSize(c.bytes);
        // The two functions must agree on which files they can read, and the size is only
        // dereferenced after this.
        ASSERT_EQ(size.has_value(), c.pixels.has_value());
        if (!size) continue;
        EXPECT_EQ(size->width, c.width);
        EXPECT_EQ(size->height, c.height);
    }
}

}  // namespace
}  // namespace zent::ocr
