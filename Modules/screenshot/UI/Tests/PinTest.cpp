// Pinned images: placement, zoom limits, keys, and closing.
#include "ShotTestKit.h"

#include "Editor/EditorView.h"
#include "LiveText/LiveTextLayer.h"
#include "Pin/PinManager.h"
#include "Pin/PinPanel.h"
#include "Pin/PinView.h"
#include "Toolbar/ShotToolbar.h"

#include <QKeyEvent>

#include <gtest/gtest.h>

namespace screenshot::test {
namespace {

// Checks where a pinned image is placed and how its window answers zoom, keys and tools. Placement
// is tested as plain arithmetic on rectangles, with y pointing up; the other tests open a real pin
// through PinRig and act on its view. Results are read from the window's geometry, the HUD text
// and the manager's list of pins. Where a change may take effect later, the test lets the event
// loop run before it looks.
const QRectF visible(0, 0, 1440, 900);

// The frame is the image plus a 44-point strip below it. With y up, an image whose lower edge is
// at 300 gives a frame that starts at 256 and is 444 high for a 400-point image.
TEST(PinPlacement, AtTheCaptureWhenItFitsElseCentredAndStaggered) {
    struct Case {
        QSizeF natural;
        std::optional<QRectF> at;
        int seq;
        QRectF frame;
    } cases[] = {
        {{1000, 400}, QRectF(100, 300, 1000, 400), 1, QRectF(100, 256, 1000, 444)},
        {{1400, 300}, QRectF(0, 300, 1400, 300), 6, QRectF(490, 450 - 460 * 300 / 1400.0 / 2, 460, 460 * 300 / 1400.0 + 44)},
        {{20, 20}, QRectF(500, 500, 20, 20), 1, QRectF(510 - 150, 456, 300, 64)},
        {{100, 100}, std::nullopt, 1, QRectF(696, 374, 100, 144)},
        {{100, 100}, std::nullopt, 7, QRectF(696, 374, 100, 144)},
    };
    // The 20-point image is widened to the minimum of 300 about its own centre, 510, so it starts
    // at 360. Without a capture position a 100-point image would sit at (670, 400); seq 1 shifts
    // it by 26 right and 26 down to (696, 374), and seq 7 lands on the same spot because the
    // stagger repeats after six.
    for (const auto& c : cases) {
        QRectF frame = PinManager::placement(c.natural, c.at, visible, c.seq, c.natural.width() < 100 ? 300 : 100);
        EXPECT_NEAR(frame.left(), c.frame.left(), 1e-6) << c.natural.width();
        EXPECT_NEAR(frame.top(), c.frame.top(), 1e-6) << c.natural.width();
        EXPECT_NEAR(frame.width(), c.frame.width(), 1e-6) << c.natural.width();
        EXPECT_NEAR(frame.height(), c.frame.height(), 1e-6) << c.natural.width();
    }
    // seq 6 is not offset at all.
    EXPECT_EQ(PinManager::placement({100, 100}, std::nullopt, visible, 6, 100).left(), 670);
}

// A model with one pin already open. The image is opened at scale 2, so the default 200 x 100
// pixels are 100 x 50 points. The panel pointer is taken from the manager's list; the tests that
// close the pin look at that list afterwards, not at the panel.
struct PinRig : ModelRig {
    PinPanel* panel = nullptr;
    explicit PinRig(QSize pixels = QSize(200, 100), std::string settings = "{}") : ModelRig(std::move(settings)) {
        model->pins().open(generatedImage(pixels.width(), pixels.height()), 2, std::nullopt);
        panel = model->pins().pins().front();
        zent::test::spin();
    }
    PinView& view() { return *panel->view(); }
    // Hands the key straight to the view, so the result does not depend on keyboard focus, and
    // returns whether the view took it.
    bool press(int k, Qt::KeyboardModifiers mods = {}) {
        QKeyEvent event(QEvent::KeyPress, k, mods);
        return view().key(&event);
    }
};

TEST(Pin, ZoomStopsAtThreeTimesAndAtSixtyPoints) {
    PinRig rig(QSize(400, 200));  // natural 200 x 100 points
    // Eight steps of 1.15 already pass a factor of 3, so twenty run well into the upper limit of 3
    // x 100 points.
    for (int i = 0; i < 20; ++i) {
        rig.view().zoom(1.15);
        zent::test::spin();
    }
    EXPECT_NEAR(rig.view().editor()->height(), 300, 1);
    // Going from 300 down to 60 takes about twelve steps; the rest must change nothing.
    for (int i = 0; i < 40; ++i) {
        rig.view().zoom(1 / 1.15);
        zent::test::spin();
    }
    EXPECT_NEAR(rig.view().editor()->height(), 60, 1);
}

TEST(Pin, KeysCopyCloseAndZoom) {
    PinRig rig;
    // Return with Control is not taken, although plain Return finishes the pin.
    EXPECT_FALSE(rig.press(Qt::Key_Return, Qt::ControlModifier));
    EXPECT_FALSE(rig.press(Qt::Key_X, Qt::ControlModifier));
    int before = rig.panel->geometry().height();
    EXPECT_TRUE(rig.press(Qt::Key_Equal, Qt::ControlModifier));
    EXPECT_EQ(rig.panel->geometry().height(), before + 10);  // 50 × 1.15 is under the 60-point floor
    EXPECT_TRUE(rig.press(Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(ShotHUD::text(), "已复制到剪贴板");
    EXPECT_TRUE(rig.press(Qt::Key_Escape));
    zent::test::spin();
    EXPECT_TRUE(rig.model->pins().pins().empty());
}

TEST(Pin, ToolsToggleAndKeepTheToolbarVisible) {
    PinRig rig;
    rig.view().action(ToolItem::rect);
    EXPECT_EQ(rig.view().tb().tool(), ShotTool::rect);
    rig.view().action(ToolItem::rect);
    // Choosing the active tool again puts it away.
    EXPECT_EQ(rig.view().tb().tool(), ShotTool::none);
    rig.view().action(ToolItem::rotate);
    EXPECT_EQ(rig.view().editor()->rotated(), 1);
    EXPECT_FALSE(rig.view().live()->isVisible());  // live text only while untouched
}

TEST(Pin, TheStripGrowsWhileTheOptionRowShows) {
    PinRig rig;
    // Taken before a tool is chosen, to prove later that the window returns to exactly this
    // height.
    const int height = rig.panel->geometry().height();
    rig.view().action(ToolItem::rect);
    zent::test::spin();
    ASSERT_TRUE(rig.view().toolbar()->showsOptions());
    EXPECT_LE(rig.view().toolbar()->geometry().bottom(), rig.view().height());
    EXPECT_GT(rig.panel->geometry().height(), height);
    // The image keeps what the strip leaves over, so the taller strip must come from a taller
    // window and not from a smaller image.
    EXPECT_EQ(rig.view().editor()->height(), rig.view().height() - static_cast<int>(rig.view().strip()));
    rig.view().action(ToolItem::rect);
    zent::test::spin();
    EXPECT_FALSE(rig.view().toolbar()->showsOptions());
    EXPECT_EQ(rig.panel->geometry().height(), height);
}

TEST(Pin, BorderFollowsTheSettingsWhenOpened) {
    // The temporary rig lives until the end of the statement, long enough for its view to be read.
    // Settings go in through the constructor, hence a new rig for each value.
    EXPECT_EQ(PinRig().view().borderWidth(), 2);
    EXPECT_EQ(PinRig(QSize(200, 100), R"({"border":false})").view().borderWidth(), 0);
    EXPECT_EQ(PinRig(QSize(200, 100), R"({"borderWidth":5})").view().borderWidth(), 5);
}

TEST(Pin, DoneCopiesAndCloses) {
    PinRig rig;
    rig.press(Qt::Key_Return);
    zent::test::spin();
    EXPECT_TRUE(rig.model->pins().pins().empty());
    EXPECT_EQ(ShotHUD::text(), "已复制到剪贴板");
}

}  // namespace
}  // namespace screenshot::test
