/*
 * Checks the conversion between window rectangles in logical points and stored frames in device
 * pixels, and the placing of windows that would end up off screen. The tests describe screens
 * through a ScreenLayout, so no real display is needed. Encoding multiplies by the scale of the
 * window's screen; decoding has no record of that screen and tries the layout's screens in order,
 * which is why the order of the screens matters. Most rectangles are chosen so that the arithmetic
 * is exact and can be compared directly.
 */
#include "NoteFrameCodec.h"

#include <gtest/gtest.h>

namespace note {
namespace {

using namespace NoteFrameCodec;

// One screen, which is also the main one, with the mouse at its centre. The default visible area
// is 37 points shorter than the full frame.
ScreenLayout single(double scale, QRectF frame = QRectF(0, 0, 1728, 1117), QRectF visible = QRectF(0, 0, 1728, 1080)) {
    ScreenLayout layout;
    layout.screens.push_back({frame, visible, scale});
    layout.main = 0;
    layout.mouse = frame.center();
    return layout;
}

// Builds the type decode takes. Encode returns a StoredFrame, so the round trips carry the four
// numbers over by hand.
NoteFrame stored(std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    NoteFrame f;
    f.x = x;
    f.y = y;
    f.w = w;
    f.h = h;
    return f;
}

TEST(NoteFrameCodec, EncodesToDevicePixelsFromTheTopAndDecodesBack) {
    ScreenLayout layout = single(2);
    // A 560 x 420 window whose top edge is 497 points below the screen's top.
    QRectF window(100, 497, 560, 420);
    StoredFrame f = encode(window, &layout.screens[0], layout);
    EXPECT_EQ(f, (StoredFrame{200, 994, 1120, 840}));
    EXPECT_EQ(decode(stored(200, 994, 1120, 840), layout), window);
}

TEST(NoteFrameCodec, HalfPixelsRoundAwayFromZero) {
    ScreenLayout layout = single(2);
    // 100.25 x 2 is 200.5 and goes up to 201; its negative goes down to -201, so the two sides of
    // the origin mirror each other.
    EXPECT_EQ(encode(QRectF(100.25, 0, 10, 10), &layout.screens[0], layout).x, 201);
    EXPECT_EQ(encode(QRectF(-100.25, 0, 10, 10), &layout.screens[0], layout).x, -201);
}

TEST(NoteFrameCodec, ScreensAboveAndLeftGiveNegativeCoordinatesAndComeBack) {
    ScreenLayout layout = single(2);
    layout.screens.push_back({QRectF(0, -900, 1440, 900), QRectF(0, -900, 1440, 900), 2});
    layout.screens.push_back({QRectF(-1440, 0, 1440, 900), QRectF(-1440, 0, 1440, 900), 2});
    for (QRectF window : {QRectF(100, -700, 400, 300), QRectF(-1300, 100, 400, 300)}) {
        // With no screen given, encode has to find the window's screen from the layout. The
        // windows give y = -1400 and x = -2600.
        StoredFrame f = encode(window, nullptr, layout);
        EXPECT_TRUE(window.top() < 0 ? f.y < 0 : f.x < 0);
        EXPECT_EQ(decode(stored(f.x, f.y, f.w, f.h), layout), window);
    }
}

TEST(NoteFrameCodec, MixedScalesTryTheScreensInOrder) {
    ScreenLayout layout = single(2);
    layout.screens.push_back({QRectF(1728, 0, 1920, 1080), QRectF(1728, 0, 1920, 1080), 1});
    // Stored from the scale-1 screen; the first screen's candidate lands on it at half size.
    QRectF back = decode(stored(2000, 100, 800, 600), layout);
    EXPECT_EQ(back, QRectF(1000, 50, 400, 300));
    // Far enough right that the first screen rejects its candidate: the scale-1 one is used.
    EXPECT_EQ(decode(stored(3300, 100, 400, 600), layout), QRectF(3300, 100, 400, 600));
}

TEST(NoteFrameCodec, NoScreenTakesItUsesTheMainScale) {
    ScreenLayout layout = single(2);
    EXPECT_EQ(decode(stored(20000, 0, 200, 200), layout), QRectF(10000, 0, 100, 100));
    EXPECT_EQ(scaleAt(QPointF(-5000, -5000), layout), 2.0);
    layout.main.reset();
    layout.screens[0].scale = 1;
    // With no main screen the fallback is 2, not the scale of the one screen left, which is now 1.
    EXPECT_EQ(scaleAt(QPointF(-5000, -5000), layout), 2.0);
}

TEST(NoteFrameCodec, OnScreenKeepsPushesShrinksOrCentres) {
    ScreenLayout layout = single(2, QRectF(0, 0, 1728, 1117), QRectF(0, 0, 1728, 1080));
    struct Case {
        QRectF in, out;
    };
    // A window is kept or pushed in if at least 80 of its width shows. At x = 1648 exactly 1728 -
    // 1648 = 80 shows, so it moves to 1728 - 560 = 1168. At 1649 it is centred instead, at (1728 -
    // 560) / 2 = 584 and (1080 - 420) / 2 = 330.
    const Case cases[] = {
        {QRectF(100, 100, 560, 420), QRectF(100, 100, 560, 420)},          // fits: unchanged
        {QRectF(1628, 980, 3000, 2000), QRectF(0, 0, 1728, 1080)},         // 100 x 100 shows: shrunk inside
        {QRectF(5000, 5000, 3000, 2000), QRectF(0, 0, 1728, 1080)},        // off screen and too big
        {QRectF(5000, 5000, 560, 420), QRectF(584, 330, 560, 420)},        // off screen: centred
        {QRectF(1648, 100, 560, 420), QRectF(1168, 100, 560, 420)},        // 80 wide shows: pushed in
        {QRectF(1649, 100, 560, 420), QRectF(584, 330, 560, 420)},         // 79 wide: centred instead
    };
    for (const Case& c : cases) EXPECT_EQ(onScreen(c.in, layout), c.out) << c.in.x();
}

// Leaving out the right and bottom edges gives a point on the border of two adjoining screens to
// just one of them. QRectF's own contains would accept it for both.
TEST(NoteFrameCodec, ContainsTakesTheLeadingEdgesOnly) {
    QRectF r(0, 0, 10, 10);
    EXPECT_TRUE(contains(r, QPointF(0, 0)));
    EXPECT_FALSE(contains(r, QPointF(10, 5)));
    EXPECT_FALSE(contains(r, QPointF(5, 10)));
}

}  // namespace
}  // namespace note
