// Stitching the frames of a scrolling view with a fixed header and footer back into its page.
#include "LongCaptureFixture.h"
#include "ShotTestKit.h"

#include "LongCapture/FrameStitcher.h"

#include <gtest/gtest.h>

namespace screenshot::test {
namespace {

// A frame is 36 header rows, 240 rows of page and 20 footer rows, 296 in all. The whole page with
// both bars once is 1500 + 56 = 1556 rows. The application must exist before text is painted into
// the bars.
ScrollingView documentView() {
    zent::test::app();
    return ScrollingView{tallPage(320, 1500), bar(320, 36, QColor(30, 60, 140), "HEADER 固定标题"),
                         bar(320, 20, QColor(90, 90, 90), "footer"), 240};
}

// Frames go in by order of capture, as each is joined to what came before. A StitchError passes
// through and fails the calling test.
QImage stitch(FrameStitcher& stitcher, const std::vector<QImage>& frames) {
    for (const QImage& frame : frames) stitcher.add(frame);
    return stitcher.image();
}

// The name ends up in the test's name and in the kept picture's file name, so it must hold only
// letters, digits or underscores.
struct Speed {
    const char* name;
    std::vector<int> steps;
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of Speed; without it
// a failing case would be printed as raw bytes.
void PrintTo(const Speed& speed, std::ostream* out) {
    *out << speed.name;
}

class StitchSpeeds : public ::testing::TestWithParam<Speed> {};

TEST_P(StitchSpeeds, GivesBackThePageWithHeaderOnceAndFooterOnce) {
    ScrollingView view = documentView();
    FrameStitcher stitcher;
    QImage result = stitch(stitcher, view.frames(GetParam().steps));
    keep(result, (std::string("stitched-") + GetParam().name + ".png").c_str());
    const QImage expected = view.whole();
    ASSERT_EQ(result.size(), expected.size());
    // One pixel in a thousand may differ: 320 x 1556 / 1000 gives 497 after integer division.
    EXPECT_LE(differingPixels(result, expected), expected.width() * expected.height() / 1000);
    EXPECT_EQ(stitcher.headerRows(), 36);
    // The header must be found exactly, while the footer may come out taller than the 20 rows
    // drawn.
    EXPECT_GE(stitcher.footerRows(), 20);
}

// A step of 226 leaves only 14 of the 240 visible rows shared between two frames. The negative
// step scrolls back up, so a frame may also show rows that are already stitched.
INSTANTIATE_TEST_SUITE_P(FrameStitcher, StitchSpeeds,
                         ::testing::Values(Speed{"small", {7}}, Speed{"medium", {90}}, Speed{"nearFull", {226}},
                                           Speed{"backAndForth", {120, -50, 3, 160}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FrameStitcher, ABlinkingCaretInsideTheViewDoesNotBreakTheJoin) {
    ScrollingView view = documentView();
    std::vector<QImage> frames = view.frames({60});
    // The caret is painted into every second frame, so neighbours disagree where it stands. The
    // temporary painter ends with the statement, before the frame is read.
    for (std::size_t i = 0; i < frames.size(); i += 2) QPainter(&frames[i]).fillRect(QRect(150, 120, 2, 14), Qt::black);
    FrameStitcher stitcher;
    const QImage result = stitch(stitcher, frames);
    const QImage expected = view.whole();
    ASSERT_EQ(result.size(), expected.size());
    // Each frame may leave at most one caret of 2 x 14 = 28 pixels in the result.
    EXPECT_LE(differingPixels(result, expected), 2 * 14 * static_cast<long long>(frames.size()));
}

TEST(FrameStitcher, FramesThatNeverOverlapStopWithAClearMessageAndKeepWhatWasStitched) {
    ScrollingView view = documentView();
    FrameStitcher stitcher;
    stitcher.add(view.frame(0));
    stitcher.add(view.frame(100));
    const QImage before = stitcher.image();
    try {
        // The frame at 100 shows page rows 100 to 339 and this one starts at 360, so 20 rows are
        // missing between them.
        stitcher.add(view.frame(100 + 260));  // more than the 240 rows the view shows
        FAIL() << "a frame without overlap was taken";
    } catch (const StitchError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith("无法拼接:")) << error.what();
    }
    // A refused frame must leave the stitched picture untouched, so that the capture can go on
    // from it.
    EXPECT_EQ(differingPixels(stitcher.image(), before), 0);
    // A frame that does belong still joins after the refused one.
    stitcher.add(view.frame(200));
    ScrollingView seen = view;
    // The last accepted frame starts at row 200 and shows 240 rows, so exactly the first 440 page
    // rows have been seen.
    seen.page = view.page.copy(0, 0, 320, 200 + 240);
    EXPECT_EQ(differingPixels(stitcher.image(), seen.whole()), 0);
}

TEST(FrameStitcher, FramesOfAnotherViewOrSizeOrWithoutContentAreRefused) {
    ScrollingView view = documentView();
    ScrollingView other = view;
    other.page = tallPage(320, 1500, 99);
    FrameStitcher stitcher;
    stitcher.add(view.frame(0));
    // Header, footer, size and scroll distance would all fit; only the page content differs.
    EXPECT_THROW(stitcher.add(other.frame(40)), StitchError);
    // Cut to 200 rows from the usual 296, so the size alone rules it out.
    EXPECT_THROW(stitcher.add(view.frame(0).copy(0, 0, 320, 200)), StitchError);

    QImage blank(320, 296, QImage::Format_RGB32);
    blank.fill(Qt::white);
    QImage shaded = blank;
    shaded.fill(QColor(120, 120, 120));
    // Two plain frames of the usual size have no detail by which one could be aligned with the
    // other.
    FrameStitcher flat;
    flat.add(blank);
    EXPECT_THROW(flat.add(shaded), StitchError);
}

TEST(FrameStitcher, AFrameThatDidNotMoveAddsNothing) {
    ScrollingView view = documentView();
    FrameStitcher stitcher;
    EXPECT_EQ(stitcher.add(view.frame(50)).outcome, FrameStitcher::Outcome::first);
    EXPECT_EQ(stitcher.add(view.frame(50)).outcome, FrameStitcher::Outcome::still);
    // A single position gives back the frame itself, header and footer included.
    EXPECT_EQ(differingPixels(stitcher.image(), view.frame(50)), 0);
}

TEST(FrameStitcher, StopsAtTheHeightLimitWithTheTopOfThePage) {
    ScrollingView view = documentView();
    // The limit counts the finished picture's rows, header included.
    FrameStitcher stitcher(700);
    FrameStitcher::Step last;
    for (const QImage& frame : view.frames({90})) {
        last = stitcher.add(frame);
        if (stitcher.capped()) break;
    }
    EXPECT_EQ(last.outcome, FrameStitcher::Outcome::capped);
    ASSERT_EQ(stitcher.image().height(), 700);
    EXPECT_EQ(differingPixels(stitcher.image(), view.whole().copy(0, 0, 320, 700)), 0);
    // This frame from the end of the page shares no rows with the stitched top, yet it is answered
    // with capped and not with an error: once the limit is reached, nothing more is joined.
    EXPECT_EQ(stitcher.add(view.frame(view.maxScroll())).outcome, FrameStitcher::Outcome::capped);
    EXPECT_EQ(stitcher.image().height(), 700);
}

}  // namespace
}  // namespace screenshot::test
