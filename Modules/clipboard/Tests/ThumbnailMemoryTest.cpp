// The memory a large PNG costs to thumbnail, in a process of its own so that no other test's
// allocations count towards the peak.
#include "PatternPng.h"
#include "TestSupport.h"

#include "clipboard/Core/ThumbnailImage.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <leptonica/allheaders.h>
#include <sys/resource.h>

namespace fs = std::filesystem;
using namespace clipboard;
using namespace clipboard::test;

namespace {

long peakKilobytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

TEST(ThumbnailMemory, LargePngCostsFarLessThanItsDecodedSize) {
    TempDir dir;
    const PatternPng spec{6080, 6080, PngKind::RGBA, false, true};
    const fs::path source = dir / "large.png";
    writePatternPng(source, spec);
    const fs::path thumb = dir / "thumb.png";

    const long before = peakKilobytes();
    ASSERT_TRUE(makeThumb(source, ::open(thumb.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600)));
    const long grown = peakKilobytes() - before;
    // Decoded whole, the picture alone is 6080 × 6080 × 4 bytes = 141 MB.
    EXPECT_LT(grown, 32 * 1024) << "peak grew by " << grown << " KB";

    PIX* pix = pixRead(thumb.c_str());
    ASSERT_NE(pix, nullptr);
    EXPECT_EQ(pixGetWidth(pix), 320);
    EXPECT_EQ(pixGetHeight(pix), 320);
    // Each thumbnail pixel covers 19 × 19 source pixels: the gradients' mean is their value at
    // the block's centre, and the checkerboard averages to grey where a sampler would pick
    // black or white.
    for (int y = 0; y < 320; y += 53)
        for (int x = 0; x < 320; x += 47) {
            l_uint32 value = 0;
            pixGetPixel(pix, x, y, &value);
            l_int32 r = 0, g = 0, b = 0, a = 0;
            extractRGBAValues(value, &r, &g, &b, &a);
            const auto centre = patternAt(spec, x * 19 + 9, y * 19 + 9);
            EXPECT_NEAR(r, centre[0], 1) << x << "," << y;
            EXPECT_NEAR(g, centre[1], 1) << x << "," << y;
            EXPECT_NEAR(b, 127, 1) << x << "," << y;
            EXPECT_NEAR(a, centre[3], 1) << x << "," << y;
        }
    pixDestroy(&pix);
}

}  // namespace
