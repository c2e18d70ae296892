// Handles, resizing, moving, window lookup, crops and placements, in global points (y up).
#include "Capture/SelectionGeometry.h"

#include <QImage>

#include <gtest/gtest.h>

namespace screenshot {
namespace {

namespace G = SelectionGeometry;
// Checks the selection arithmetic with plain rectangles and no widgets, so each test stands alone.
// Because y points up, QRectF::top() is the lower edge on screen and bottom() the upper one. Crops
// are the exception on the result side: they come back in image pixels, with row 0 at the top.
const QRectF display(0, 0, 1440, 900);

// Numbers run from the bottom left along the bottom, up the right side, back along the top and
// down the left. Even numbers are therefore corners and odd ones edge middles, which is what the
// cursor choice relies on. The reach is 7 points inclusive.
TEST(SelectionGeometry, HandlesAreNumberedFromTheBottomLeftCorner) {
    auto points = G::handlePoints(QRectF(10, 20, 100, 50));
    std::vector<QPointF> expected{{10, 20}, {60, 20}, {110, 20}, {110, 45}, {110, 70}, {60, 70}, {10, 70}, {10, 45}};
    EXPECT_EQ(points, expected);
    EXPECT_EQ(G::handleAt(QPointF(15, 24), QRectF(10, 20, 100, 50)), 0);  // 6.4 pt away
    EXPECT_EQ(G::handleAt(QPointF(60, 77), QRectF(10, 20, 100, 50)), 5);  // exactly 7
    EXPECT_FALSE(G::handleAt(QPointF(60, 77.1), QRectF(10, 20, 100, 50)));
    EXPECT_EQ(G::cursorFor(1), G::HandleCursor::upDown);
    EXPECT_EQ(G::cursorFor(7), G::HandleCursor::leftRight);
    EXPECT_EQ(G::cursorFor(4), G::HandleCursor::crosshair);
}

TEST(SelectionGeometry, ResizeKeepsTheSmallestSizeAndNeverTurnsOver) {
    QRectF start(100, 100, 200, 100);
    // Left handle dragged past the right edge: left stops at right - 17.28.
    QRectF r = G::resized(7, start, QPointF(500, 150), display);
    EXPECT_DOUBLE_EQ(r.left(), 300 - 17.28);
    EXPECT_DOUBLE_EQ(r.right(), 300);
    // Top handle dragged below the bottom: height 10.8.
    r = G::resized(5, start, QPointF(150, 0), display);
    EXPECT_DOUBLE_EQ(r.height(), 10.8);
    EXPECT_DOUBLE_EQ(r.top(), 100);
    // A corner outside the display is clamped to it.
    r = G::resized(4, start, QPointF(5000, 5000), display);
    EXPECT_EQ(r, QRectF(100, 100, 1340, 800));
}

TEST(SelectionGeometry, MoveStopsAtTheDisplayEdgeKeepingTheSize) {
    QRectF sel(100, 100, 200, 100);
    // The last point is where the pointer holds the selection, measured from its origin, not an
    // earlier pointer position. The new origin is (-50, 10) - (10, 10) = (-60, 0), which is
    // clamped to (0, 0).
    EXPECT_EQ(G::moved(sel, QPointF(-50, 10), QPointF(10, 10), display), QRectF(0, 0, 200, 100));
    EXPECT_EQ(G::moved(sel, QPointF(2000, 2000), QPointF(0, 0), display), QRectF(1240, 800, 200, 100));
}

TEST(SelectionGeometry, TooSmallIsBelowFourThousandthsOfTheDisplay) {
    // One short side is enough, however long the other is: the limits are 1440 x 0.004 = 5.76 and
    // 900 x 0.004 = 3.6.
    EXPECT_TRUE(G::tooSmall(QRectF(0, 0, 5, 500), display));   // 5 < 5.76
    EXPECT_FALSE(G::tooSmall(QRectF(0, 0, 6, 500), display));
    EXPECT_TRUE(G::tooSmall(QRectF(0, 0, 500, 0), display));   // a straight sideways drag
}

TEST(SelectionGeometry, TheFirstListedWindowUnderThePointWins) {
    std::vector<zent::ZentWindowRect> windows{{QRectF(0, 0, 100, 100), "Front", "", 1}, {QRectF(0, 0, 500, 500), "Back", "", 2}};
    EXPECT_EQ(G::windowAt(windows, QPointF(50, 50))->owner, "Front");
    EXPECT_EQ(G::windowAt(windows, QPointF(300, 300))->owner, "Back");
    EXPECT_FALSE(G::windowAt(windows, QPointF(600, 600)));
}

TEST(SelectionGeometry, CropIsClippedAndNeedsTwoPixels) {
    zent::ZentDisplayShot shot(1, QRectF(0, 0, 100, 50), 2, QImage(200, 100, QImage::Format_RGB32));
    // y up: a region at the top of the display starts at pixel row 0.
    EXPECT_EQ(G::cropRect(shot, QRectF(10, 40, 20, 10)), QRect(20, 0, 40, 20));
    // Clipped to x 90 to 100 and y 0 to 10, then doubled. The upper edge at y 10 lies 40 points
    // below the display's top, which gives pixel row 80.
    EXPECT_EQ(G::cropRect(shot, QRectF(90, -10, 50, 20)), QRect(180, 80, 20, 20));
    // Half a point is one pixel at scale 2, below the minimum of two.
    EXPECT_FALSE(G::cropRect(shot, QRectF(10, 10, 0.5, 20)));
    EXPECT_FALSE(G::cropRect(shot, QRectF(500, 500, 20, 20)));
}

TEST(SelectionGeometry, ToolbarGoesBelowElseAboveElseInside) {
    QSizeF bar(300, 40);
    QRectF bounds(0, 0, 1440, 900);
    // Centred on the selection, 600 - 150 = 450, and 8 points below it: 400 - 8 - 40 = 352.
    EXPECT_EQ(G::toolbarFrame(QRectF(500, 400, 200, 100), bar, bounds), QRectF(450, 352, 300, 40));
    // Below would mean y = -48, so the bar goes above, at 100 + 8.
    EXPECT_EQ(G::toolbarFrame(QRectF(500, 0, 200, 100), bar, bounds), QRectF(450, 108, 300, 40));
    EXPECT_EQ(G::toolbarFrame(QRectF(0, 0, 1440, 900), bar, bounds), QRectF(570, 8, 300, 40));
    // Centring would give -125; the bar keeps 8 points from the side instead.
    EXPECT_EQ(G::toolbarFrame(QRectF(0, 400, 50, 100), bar, bounds).left(), 8);
    EXPECT_EQ(G::toolbarFrame(QRectF(1400, 400, 40, 100), bar, bounds).left(), 1440 - 300 - 8);
}

TEST(SelectionGeometry, SizeTagTextAndPlace) {
    EXPECT_EQ(G::tagText(QRectF(0, 0, 1000, 600), 2, "Finder", false), "2000 × 1200  Finder");
    EXPECT_EQ(G::tagText(QRectF(0, 0, 1000, 600), 2, "", false), "2000 × 1200");
    // Sizes are in pixels and rounded: 10.25 x 2 = 20.5 becomes 21.
    EXPECT_EQ(G::tagText(QRectF(0, 0, 10.25, 3), 2, "", false), "21 × 6");
    EXPECT_EQ(G::tagText(QRectF(0, 0, 10, 10), 2, "x", true), "识别中…");
    QRectF bounds(0, 0, 1440, 900);
    EXPECT_EQ(G::tagOrigin(QRectF(10, 100, 50, 50), bounds), QPointF(10, 156));
    // The selection ends at 880; the tag normally starts 6 above that, but here it drops to 26
    // below it.
    EXPECT_EQ(G::tagOrigin(QRectF(10, 800, 50, 80), bounds), QPointF(10, 854));  // 20 pt below the top: inside
    EXPECT_EQ(G::hintText(true, true), "快速识别文字 · 拖拽框选 · 悬停窗口自动整窗高亮,点击截取 · Esc 取消");
}

}  // namespace
}  // namespace screenshot
