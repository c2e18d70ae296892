/*
 * Checks the conversion of global rectangles to display pixels, and the equality and hashing of
 * window records.
 */
#include "ZentKit/Capture/ZentDisplayShot.h"
#include "ZentKit/Capture/ZentWindowRect.h"

#include <gtest/gtest.h>

namespace zent {
namespace {

TEST(ZentDisplayShotTest, PixelRectFlipsYAndRoundsHalvesAway) {
    struct Case {
        QRectF display;
        double scale;
        QRectF global;
        QRect pixels;
    };
    // Global y grows upwards and pixel y downwards. In the first case the top is 900 - (700 + 100)
    // = 100, doubled to 200. In the third, x 0.5 * 1.5 = 0.75 rounds to 1 and the width 1.5 rounds
    // to 2.
    const Case cases[] = {
        {{0, 0, 1440, 900}, 2, {100, 700, 200, 100}, {200, 200, 400, 200}},
        {{1440, 0, 1920, 1080}, 1, {1540, 980, 100, 50}, {100, 50, 100, 50}},
        {{0, 0, 1440, 900}, 1.5, {0.5, 899, 1, 1}, {1, 0, 2, 2}},
        // Beyond the display: not clipped, negative coordinates included.
        {{0, 0, 100, 100}, 1, {-10, 95, 20, 10}, {-10, -5, 20, 10}},
        // A rectangle written with negative extent is standardized first.
        {{0, 0, 1440, 900}, 2, {300, 800, -200, -100}, {200, 200, 400, 200}},
    };
    for (const Case& c : cases) {
        ZentDisplayShot shot(1, c.display, c.scale, QImage());
        EXPECT_EQ(shot.pixelRect(c.global), c.pixels) << c.global.x() << "," << c.global.y();
    }
}

TEST(ZentWindowRectTest, FramesCompareStandardizedAndHashAgrees) {
    ZentWindowRect a{{10, 20, 100, 50}, "Finder", "Docs", 7};
    // The same frame written from its opposite corner: 110 - 100 = 10 and 70 - 50 = 20.
    ZentWindowRect b{{110, 70, -100, -50}, "Finder", "Docs", 7};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    ZentWindowRect c = a;
    c.windowID = 8;
    EXPECT_NE(a, c);
    ZentWindowRect zero{{0, 0, 10, 10}, "", "", 0};
    // 0.0 and -0.0 compare equal although their bits differ, so a hash over the raw bits would
    // separate equal frames.
    ZentWindowRect negativeZero{{-0.0, -0.0, 10, 10}, "", "", 0};
    EXPECT_EQ(zero.hash(), negativeZero.hash());
}

}  // namespace
}  // namespace zent
