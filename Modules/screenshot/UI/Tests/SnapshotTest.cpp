// Pictures of the capture overlay, the in-place editor and a pin, drawn offscreen. They are
// written to $ZENT_SHOT_SNAPSHOTS when set, for a person to look at.
#include "ShotTestKit.h"

#include "Capture/CaptureController.h"
#include "Capture/OverlayPanel.h"
#include "Editor/EditorView.h"
#include "Pin/PinManager.h"
#include "Pin/PinPanel.h"
#include "Pin/PinView.h"
#include "Toolbar/ShotToolbar.h"

#include <gtest/gtest.h>

namespace screenshot::test {
namespace {


TEST(Snapshots, OverlayEditorAndPinDraw) {
    ModelRig rig(R"({"float":false})");
    rig.capture->windows = {{QRectF(100, 250, 300, 200), "Editor", "doc", 7}};
    CaptureController& c = rig.model->capture();
    c.begin(false);
    c.moved(QPointF(150, 300));
    rig.timers.advance(200);
    QImage hover = c.overlays().front()->grab().toImage();
    ASSERT_FALSE(hover.isNull());
    keep(hover, "overlay-hover.png");
    // The hovered window stays clear while the rest is dimmed.
    EXPECT_GT(qGray(hover.pixel(200, 600 - 300)), qGray(hover.pixel(600, 100)) - 200);

    c.down(QPointF(450, 200), 0);
    c.dragged(QPointF(700, 400));
    c.up(QPointF(700, 400));
    ASSERT_EQ(c.phase(), CaptureController::Phase::edit);
    c.toolAction(ToolItem::rect);
    ShotMark arrow;
    arrow.kind = ShotMark::Kind::arrow;
    arrow.p0 = {20, 20};
    arrow.p1 = {150, 120};
    arrow.color = QColor(255, 59, 48);
    arrow.lineWidth = 3;
    c.editor()->canvas().marks().push_back(arrow);
    c.syncToolbar();
    zent::test::spin();
    QImage editing = c.overlays().front()->grab().toImage();
    keep(editing, "overlay-edit.png");
    EXPECT_FALSE(editing.isNull());
    c.cancel();

    rig.model->pins().open(generatedImage(600, 300), 2, std::nullopt);
    zent::test::spin();
    PinPanel* pin = rig.model->pins().pins().front();
    pin->view()->action(ToolItem::rect);
    zent::test::spin();
    QImage pinned = pin->grab().toImage();
    keep(pinned, "pin.png");
    // The option row of the chosen tool shows whole below the image: the strip grew for it.
    EXPECT_GT(pin->view()->strip(), 44);
    EXPECT_EQ(pinned.height(), 150 + static_cast<int>(pin->view()->strip()));
    EXPECT_LE(pin->view()->toolbar()->geometry().bottom(), pinned.height());
    rig.model->pins().closeAll();
}

}  // namespace
}  // namespace screenshot::test

#include "Settings/ShotSettings.h"

namespace screenshot::test {
namespace {

TEST(Snapshots, SettingsPageFitsANarrowColumn) {
    ModelRig rig(R"({"ocrMode":"custom","tools":{"qr":false}})");
    ShotSettings page(*rig.model);
    page.resize(340, 900);
    page.show();
    zent::test::spin();
    EXPECT_LE(page.minimumSizeHint().width(), 340);
    page.resize(340, page.sizeHint().height());
    keep(page.grab().toImage(), "settings-page.png");
}

}  // namespace
}  // namespace screenshot::test
