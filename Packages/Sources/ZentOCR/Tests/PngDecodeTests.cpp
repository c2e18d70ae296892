// PNG files read for recognition: the same pixels Leptonica reads, and nothing on stderr for a
// damaged file.
#include "ZentOCR/PixImage.h"
#include "ZentOCR/PngDecode.h"

#include "ZentTesting/StderrCapture.h"
#include "ZentTesting/TempFolder.h"

#include <gtest/gtest.h>

#include <leptonica/allheaders.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

namespace zent::ocr {
namespace {

using zent::testing::stderrOf;

// PNG is lossless, so a picture sent through here can be compared pixel for pixel after decoding.
std::string pngOf(Pix* pix) {
    l_uint8* data = nullptr;
    size_t size = 0;
    EXPECT_EQ(pixWriteMem(&data, &size, pix, IFF_PNG), 0);
    std::string bytes(reinterpret_cast<const char*>(data), size);
    lept_free(data);
    return bytes;
}

// A small picture with every channel varying, half of it see-through.
PixPtr sample() {
    PixPtr pix(pixCreate(37, 21, 32));
    // A new 32-bit picture counts three samples per pixel; without the fourth the PNG would be
    // written without its alpha.
    pixSetSpp(pix.get(), 4);
    for (int y = 0; y < 21; ++y)
        for (int x = 0; x < 37; ++x) {
            l_uint32 value = 0;
            // Only the third channel wraps: at the last pixel (36 + 20) * 5 = 280 becomes 24.
            composeRGBAPixel(x * 7 % 256, y * 11 % 256, (x + y) * 5 % 256, x < 18 ? 255 : 40, &value);
            pixSetPixel(pix.get(), x, y, value);
        }
    return pix;
}

TEST(PngDecode, GivesThePixelsLeptonicaGives) {
    const PixPtr original = sample();
    const std::string png = pngOf(original.get());
    ASSERT_TRUE(looksLikePng(png));
    const PixPtr decoded = decodePng(png);
    ASSERT_TRUE(decoded);
    // Starts at zero, so a comparison that fails to run counts as a difference.
    l_int32 same = 0;
    pixEqual(decoded.get(), original.get(), &same);
    EXPECT_TRUE(same);
    // The picture has 37 * 21 = 777 pixels, so a cap of 776 is the largest that must refuse it.
    EXPECT_FALSE(decodePng(png, 37 * 21 - 1)) << "over the pixel cap";
}

TEST(PngDecode, ADamagedFileIsRefusedSilently) {
    const std::string png = pngOf(sample().get());
    std::string badChecksum = png;
    // XOR with a nonzero value changes the byte whatever it was, while the file keeps its length.
    badChecksum[png.size() / 2] ^= 0x5a;
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"cut short", png.substr(0, png.size() / 2)},
        {"damaged inside", badChecksum},
        {"only the signature", png.substr(0, 8)},
    };
    zent::testing::TempFolder folder("png-decode");
    for (const Case& c : cases) {
        const auto file = folder.path() / "damaged.png";
        // The temporary stream closes at the end of this statement, so the bytes are on file
        // before readImage opens it; each case overwrites the last.
        std::ofstream(file, std::ios::binary) << c.bytes;
        PixPtr pix;
        EXPECT_EQ(stderrOf([&] { pix = readImage(file); }), "") << c.name;
    }
}

}  // namespace
}  // namespace zent::ocr
