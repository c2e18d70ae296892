// Marks drawn into images: mosaic blocks and their cache, arrows, flips, rotations, undo.
#include "Editor/MarkCanvas.h"

#include "ZentKit/Tests/TestApp.h"

#include <QPainter>

#include <gtest/gtest.h>

namespace screenshot {
namespace {

// Checks how a canvas turns a base image and a list of marks into pixels, and how edits change
// both. Marks are placed in points and the canvas's second argument is the pixels per point, so
// expected positions are the image size divided by it. The base made here is black on the left and
// white on the right, which lets a single pixel reveal a flip. Mosaics are cached under the mark's
// id, so tests call mosaicImage() first and then ask isCached().
QImage halves(int w, int h) {
    zent::test::app();
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter(&image).fillRect(QRect(0, 0, w / 2, h), Qt::black);
    return image;
}

ShotMark mark(ShotMark::Kind kind, QPointF p0, QPointF p1, double lineWidth = 3) {
    ShotMark m;
    m.kind = kind;
    m.p0 = p0;
    m.p1 = p1;
    m.color = QColor(255, 59, 48);
    m.lineWidth = lineWidth;
    return m;
}

TEST(MarkCanvas, MosaicBlocksAreSevenPointsOrAnEighthOfTheShorterSide) {
    MarkCanvas canvas(halves(1000, 800), 2);
    struct Case {
        QRectF rect;
        // One pixel per block, with fractions dropped. For 140 x 40 an eighth of the shorter side
        // is 5, so 7 applies: 140 / 7 = 20 and 40 / 7 gives 5. For 400 x 300 the block is 37.5:
        // 400 / 37.5 gives 10 and 300 / 37.5 = 8.
        QSize small;
    } cases[] = {{QRectF(10, 10, 140, 40), QSize(20, 5)}, {QRectF(0, 0, 400, 300), QSize(10, 8)}};
    for (const auto& c : cases) {
        QImage small = canvas.mosaicImage(mark(ShotMark::Kind::mosaic, c.rect.topLeft(), c.rect.bottomRight()));
        EXPECT_EQ(small.size(), c.small) << c.rect.width();
    }
    // 1000 x 800 pixels at scale 2 are 500 x 400 points, so this mark lies wholly off the image.
    ShotMark outside = mark(ShotMark::Kind::mosaic, QPointF(600, 600), QPointF(700, 700));
    EXPECT_TRUE(canvas.mosaicImage(outside).isNull());
    EXPECT_FALSE(canvas.isCached(outside.id));
}

TEST(MarkCanvas, TheDraggedMosaicIsNotCached) {
    MarkCanvas canvas(halves(200, 200), 1);
    ShotMark draft = mark(ShotMark::Kind::mosaic, QPointF(0, 0), QPointF(100, 100));
    canvas.draft() = draft;
    EXPECT_FALSE(canvas.mosaicImage(draft).isNull());
    EXPECT_FALSE(canvas.isCached(draft.id));
    canvas.draft().reset();
    // Called for its effect on the cache: the same mark is kept once it is no longer the draft.
    canvas.mosaicImage(draft);
    EXPECT_TRUE(canvas.isCached(draft.id));
}

TEST(MarkCanvas, MosaicHidesDetailInTheFinalImage) {
    QImage base(100, 100, QImage::Format_ARGB32_Premultiplied);
    // Neighbouring pixels are opposite, so (10, 10) and (11, 10) start out black and white. Blocks
    // here are 100 / 8 = 12.5 wide, which puts both in the first one.
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) base.setPixelColor(x, y, (x + y) % 2 ? Qt::white : Qt::black);
    MarkCanvas canvas(base, 1);
    canvas.marks().push_back(mark(ShotMark::Kind::mosaic, QPointF(0, 0), QPointF(100, 100)));
    QImage out = canvas.renderImage(false);
    // The checkerboard averages out to flat grey blocks.
    EXPECT_EQ(out.pixelColor(10, 10), out.pixelColor(11, 10));
    EXPECT_NEAR(out.pixelColor(10, 10).red(), 128, 40);
}

TEST(MarkCanvas, RenderImageIsTheBaseUntilSomethingChanged) {
    QImage base = halves(40, 20);
    MarkCanvas canvas(base, 1);
    // Equal cache keys mean the very same image data is handed back, not a redrawn copy that looks
    // alike.
    EXPECT_EQ(canvas.renderImage(false).cacheKey(), base.cacheKey());
    canvas.flipHorizontal();
    QImage flipped = canvas.renderImage(false);
    EXPECT_NE(flipped.cacheKey(), base.cacheKey());
    EXPECT_EQ(flipped.pixelColor(0, 0), QColor(Qt::white));  // the black half moved right
}

TEST(MarkCanvas, FlipTwiceAndRotateFourTimesRestoreEveryMark) {
    MarkCanvas canvas(halves(300, 200), 2);
    ShotMark rect = mark(ShotMark::Kind::rect, QPointF(10, 20), QPointF(50, 60));
    ShotMark text = mark(ShotMark::Kind::text, QPointF(30, 40), QPointF(30, 40), 0);
    text.text = "标注";
    canvas.marks() = {rect, text};
    canvas.flipHorizontal();
    EXPECT_EQ(canvas.marks()[0].p0, QPointF(140, 20));  // width 150 points
    EXPECT_EQ(canvas.marks()[1].p0, QPointF(30, 40));   // text never moves on a flip
    canvas.flipHorizontal();
    EXPECT_EQ(canvas.marks()[0].p0, rect.p0);
    EXPECT_FALSE(canvas.mirrored());
    QSizeF size = canvas.rotateClockwise();
    EXPECT_EQ(size, QSizeF(100, 150));
    EXPECT_EQ(canvas.marks()[0].p0, QPointF(80, 10));  // (H - y, x) with H = 100
    // Three more turns make four in all, a full circle. Width and height swap on each, so the
    // marks come back only if every turn uses the size of that moment.
    for (int i = 0; i < 3; ++i) canvas.rotateClockwise();
    EXPECT_EQ(canvas.rotated(), 0);
    EXPECT_EQ(canvas.marks()[0].p0, rect.p0);
    EXPECT_EQ(canvas.marks()[1].p0, text.p0);
    EXPECT_EQ(canvas.base().size(), QSize(300, 200));
}

TEST(MarkCanvas, ArrowsShorterThanOneUnitAreInvisible) {
    QImage white(100, 100, QImage::Format_ARGB32_Premultiplied);
    white.fill(Qt::white);
    MarkCanvas canvas(white, 1);
    // The ends are about 0.71 apart, under the limit of 1, so the result has to equal the plain
    // base.
    canvas.marks() = {mark(ShotMark::Kind::arrow, QPointF(50, 50), QPointF(50.5, 50.5), 6)};
    EXPECT_EQ(canvas.renderComposite(), white.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    canvas.marks() = {mark(ShotMark::Kind::arrow, QPointF(10, 50), QPointF(90, 50))};
    QImage out = canvas.renderComposite();
    // White has a red of 255 as well; the low green is what proves the shaft was drawn.
    EXPECT_EQ(out.pixelColor(50, 50).red(), 255);
    EXPECT_LT(out.pixelColor(50, 50).green(), 100);  // red shaft
    EXPECT_LT(out.pixelColor(84, 50).green(), 100);  // the head reaches past the shaft
}

TEST(MarkCanvas, UndoDropsTheNewestMarkAndItsMosaic) {
    MarkCanvas canvas(halves(200, 200), 1);
    ShotMark first = mark(ShotMark::Kind::rect, QPointF(0, 0), QPointF(10, 10));
    ShotMark second = mark(ShotMark::Kind::mosaic, QPointF(0, 0), QPointF(100, 100));
    canvas.addMark(first);
    canvas.addMark(second);
    // Fills the cache first; otherwise the check after undo() would hold without anything being
    // dropped.
    canvas.mosaicImage(second);
    EXPECT_TRUE(canvas.undo());
    EXPECT_FALSE(canvas.isCached(second.id));
    ASSERT_EQ(canvas.marks().size(), 1u);
    EXPECT_EQ(canvas.marks()[0].id, first.id);
    canvas.undo();
    // The second undo took the last mark, so there is nothing left and the call reports false.
    EXPECT_FALSE(canvas.undo());
}

}  // namespace
}  // namespace screenshot
