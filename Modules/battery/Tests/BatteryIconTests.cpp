/*
 * Decodes single pixels from the RGBA string that batteryIcon returns and compares them with fixed
 * colours, so the drawing is checked without a stored picture. The tray tests pass a callback to
 * BatteryTray and record what each show call sends. A picture is 44 by 22 pixels of four bytes,
 * which gives the 3872 bytes expected throughout.
 */
#include "battery/Core/BatteryIcon.h"
#include "battery/Core/BatteryTray.h"

#include "ZentTesting/MappedLibraries.h"

#include <gtest/gtest.h>

#include <array>

namespace battery {
namespace {

using Pixel = std::array<int, 4>;

// The coordinates must lie inside the picture, as nothing checks them. Pixel (8, 11) starts at
// byte (11 * 44 + 8) * 4 = 1968. Reading through unsigned char keeps 255 from turning into -1
// where char is signed.
Pixel pixelAt(const std::string& rgba, int x, int y) {
    const auto* p = reinterpret_cast<const unsigned char*>(rgba.data()) + (y * iconWidth + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// The middle of cell i (1 to 5), well inside its rounded rectangle.
Pixel cellPixel(const std::string& rgba, int i) {
    return pixelAt(rgba, 2 + 5 * i + 1, 11);
}

constexpr Pixel red{255, 69, 58, 255}, yellow{255, 204, 0, 255}, green{142, 196, 63, 255}, boltYellow{255, 211, 38, 255};

TEST(BatteryIcon, LitCellsFollowTheChargeInFifthsOrInQuartersWhileCharging) {
    // Zero is its own case because 1% already lights a cell. The upper bounds are inclusive: 20%
    // lights one cell and 21% two, while charging 25% lights one and 26% two.
    auto expectedLit = [](std::int64_t pct, bool charging) -> std::int64_t {
        if (pct == 0) return 0;
        if (charging) return pct <= 25 ? 1 : pct <= 50 ? 2 : pct <= 75 ? 3 : 4;
        return pct <= 20 ? 1 : pct <= 40 ? 2 : pct <= 60 ? 3 : pct <= 80 ? 4 : 5;
    };
    for (bool charging : {false, true})
        for (std::int64_t pct = 0; pct <= 100; ++pct)
            EXPECT_EQ(litCells(pct, charging), expectedLit(pct, charging)) << pct << (charging ? " charging" : "");
}

TEST(BatteryIcon, CellsTakeTheLevelColourAndTheRestStayUnlit) {
    struct Case {
        std::int64_t pct;
        bool charging;
        int lit;
        Pixel colour;
    } cases[] = {{20, false, 1, red}, {21, false, 2, yellow}, {51, false, 3, green}, {100, false, 5, green},
                 {0, false, 0, red},  {100, true, 4, green},  {10, true, 1, red}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pct) + (c.charging ? " charging" : ""));
        std::string rgba = batteryIcon(c.pct, c.charging);
        ASSERT_EQ(rgba.size(), 3872u);
        // An empty battery supplies the unlit colour, so the test needs no constant for it.
        const Pixel unlit = cellPixel(batteryIcon(0, false), 1);
        EXPECT_NE(unlit, red);
        for (int i = 1; i <= (c.charging ? 4 : 5); ++i) EXPECT_EQ(cellPixel(rgba, i), i <= c.lit ? c.colour : unlit) << i;
    }
}

TEST(BatteryIcon, TheBoltAppearsOnlyWhileCharging) {
    // Counts exact matches only. The bolt's yellow differs from the level yellow, so lit cells
    // cannot be mistaken for it.
    auto boltPixels = [](const std::string& rgba) {
        int count = 0;
        for (int y = 0; y < iconHeight; ++y)
            for (int x = 0; x < iconWidth; ++x) count += pixelAt(rgba, x, y) == boltYellow;
        return count;
    };
    EXPECT_GT(boltPixels(batteryIcon(100, true)), 0);
    EXPECT_GT(boltPixels(batteryIcon(0, true)), 0);
    EXPECT_EQ(boltPixels(batteryIcon(100, false)), 0);
    EXPECT_NE(batteryIcon(100, true), batteryIcon(100, false));
    // Drawn when the charge moves: cairo is not kept between drawings.
    EXPECT_FALSE(zent::testing::libraryMapped("libcairo.so"));
}

TEST(BatteryIcon, TranslucentLayersComeOutStraightNotPremultiplied) {
    std::string rgba = batteryIcon(50, false);
    EXPECT_EQ(pixelAt(rgba, 0, 0), (Pixel{0, 0, 0, 0}));  // outside the battery
    // The inside (alpha 235) over the outline (alpha 210): alpha 251, colour near the inside's.
    Pixel inside = pixelAt(rgba, 20, 7);
    EXPECT_NEAR(inside[3], 251, 1);
    // Premultiplied, a red of 240 at alpha 251 would be about 236, just outside the tolerance.
    EXPECT_NEAR(inside[0], 240, 3);
    EXPECT_NEAR(inside[1], 241, 3);
    EXPECT_NEAR(inside[2], 242, 3);
    // The outline alone (alpha 210): its own colour, not darkened by its alpha.
    Pixel outline = pixelAt(rgba, 3, 10);
    EXPECT_EQ(outline[3], 210);
    // Premultiplied by 210/255, this 92 would read about 76.
    EXPECT_NEAR(outline[0], 92, 1);
    EXPECT_NEAR(outline[1], 96, 1);
    EXPECT_NEAR(outline[2], 104, 1);
}

TEST(BatteryTray, PushesTheFirstReadingAndThenOnlyChangedKeys) {
    std::vector<std::string> keys;
    std::vector<std::size_t> sizes;
    BatteryTray tray([&](const std::string& rgba, const std::string& key) {
        keys.push_back(key);
        sizes.push_back(rgba.size());
    });
    tray.show(std::nullopt);
    tray.show(InternalBattery{80, "charging", {}, {}});
    // The key holds only the percentage and whether it charges, so the optional fields cause no
    // push here. Next, "full" turns 80:true into 80:false, and "unknown" repeats that key and
    // sends nothing.
    tray.show(InternalBattery{80, "charging", 90, 30});
    tray.show(InternalBattery{80, "full", {}, {}});
    tray.show(InternalBattery{80, "unknown", {}, {}});
    tray.show(InternalBattery{100, "full", {}, {}});
    EXPECT_EQ(keys, (std::vector<std::string>{"80:true", "80:false", "100:false"}));
    EXPECT_EQ(sizes, (std::vector<std::size_t>{3872, 3872, 3872}));
}

}  // namespace
}  // namespace battery
