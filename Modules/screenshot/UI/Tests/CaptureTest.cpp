// A capture end to end on the offscreen display: the service's answers, the overlays, the
// selection by click and drag, and what becomes of it.
#include "ShotTestKit.h"

#include "Capture/CaptureController.h"
#include "Capture/OverlayMask.h"
#include "Capture/OverlayPanel.h"
#include "Capture/OverlayView.h"
#include "Pin/PinManager.h"
#include "Pin/PinPanel.h"

#include <QClipboard>
#include <QKeyEvent>
#include <QMimeData>

#include <gtest/gtest.h>

namespace screenshot::test {
namespace {

bool key(CaptureController& c, int k, Qt::KeyboardModifiers mods = {}) {
    // Handed straight to the controller, without focus or a window. The result tells whether the
    // controller used the key.
    QKeyEvent event(QEvent::KeyPress, k, mods);
    return c.key(&event);
}

void clearClipboard() {
    QGuiApplication::clipboard()->clear();
}

bool clipboardHasPNG() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    return mime && mime->hasFormat("image/png");
}

// "Editor" lies in front of "Desktop", which fills the display, so a point outside the first
// window still hits the second. Default settings pin a finished selection; tests that need the
// editor pass "float":false.
struct CaptureRig : ModelRig {
    QRectF display;
    explicit CaptureRig(std::string settings = "{}") : ModelRig(std::move(settings)) {
        display = capture->screens().front()->frame();
        capture->windows = {{QRectF(100, 100, 300, 200), "Editor", "doc", 7}, {display, "Desktop", "", 1}};
    }
    CaptureController& c() { return model->capture(); }
    // Global points have y growing upwards, so topLeft() is the lower left corner on screen. The
    // stop at the centre carries the gesture past the click distance before the far corner is
    // reached. With default settings the release also ends the capture, so the selection cannot be
    // read afterwards.
    void dragSelect(QRectF r) {
        c().down(r.topLeft(), 0);
        c().dragged(r.center());
        c().dragged(r.bottomRight());
        c().up(r.bottomRight());
    }
};

TEST(Capture, MissingCapabilityOrPermissionStartsNothing) {
    // The second argument leaves the capture capability out, so there is no service to ask.
    ModelRig bare("{}", false);
    bare.model->capture().begin(false);
    EXPECT_EQ(ShotHUD::text(), "截图能力不可用(模块未声明 capture)");
    EXPECT_FALSE(bare.model->capture().starting());

    CaptureRig rig;
    rig.capture->permission = false;
    rig.c().begin(false);
    // Without permission begin() asks for it once and stops before any picture is taken;
    // starting() must be false again or the next hotkey would be ignored.
    EXPECT_EQ(rig.capture->permissionRequests, 1);
    EXPECT_EQ(rig.capture->captures, 0);
    EXPECT_EQ(ShotHUD::text(), "需要「屏幕录制」权限:在系统设置里允许Karvo后重新截图");
    EXPECT_FALSE(rig.c().starting());
}

TEST(Capture, FailedPicturesReportAndLetTheNextHotkeyWork) {
    CaptureRig rig;
    rig.capture->failWith = "显示器忙";
    rig.c().begin(false);
    EXPECT_EQ(ShotHUD::text(), "截图失败:显示器忙");
    EXPECT_FALSE(rig.c().starting());
    rig.capture->failWith.reset();
    // An answer without a single display counts as a failure too, not as a capture with no
    // overlays.
    rig.capture->noDisplays = true;
    rig.c().begin(false);
    EXPECT_EQ(ShotHUD::text(), "截图失败:此平台不支持该操作");
    EXPECT_FALSE(rig.c().active());
    rig.capture->noDisplays = false;
    rig.c().begin(false);
    EXPECT_TRUE(rig.c().active());
    EXPECT_EQ(rig.c().overlays().size(), rig.c().shots().size());
    EXPECT_EQ(rig.c().keyIndex(), 0);
    rig.c().begin(false);  // already on screen
    // The failed call, the one without displays and the successful one make three; the fourth
    // begin() never reached the service.
    EXPECT_EQ(rig.capture->captures, 3);
}

TEST(Capture, EscapeEndsEveryPhaseAndLeavesNoPanel) {
    CaptureRig rig(R"({"float":false})");
    rig.c().begin(false);
    // Guarded, because the panel may be deleted once the capture ends and is looked at again
    // below.
    QPointer<OverlayPanel> panel = rig.c().overlays().front();
    EXPECT_FALSE(key(rig.c(), Qt::Key_Return));  // not used while selecting
    EXPECT_TRUE(key(rig.c(), Qt::Key_Z, Qt::ControlModifier));  // undo counts as used without an editor
    rig.dragSelect(QRectF(50, 60, 200, 100));
    EXPECT_EQ(rig.c().phase(), CaptureController::Phase::edit);
    rig.c().toolAction(ToolItem::rect);
    EXPECT_EQ(rig.c().tb().tool(), ShotTool::rect);
    // One Escape closes everything even with a tool picked. The tool and the cursor go back to
    // their defaults, so the next capture does not inherit them.
    EXPECT_TRUE(key(rig.c(), Qt::Key_Escape));
    EXPECT_FALSE(rig.c().active());
    EXPECT_EQ(rig.c().tb().tool(), ShotTool::none);
    EXPECT_EQ(rig.c().cursor(), CaptureController::Cursor::arrow);
    zent::test::spin();
    EXPECT_TRUE(!panel || !panel->isVisible());
}

TEST(Capture, HoverFollowsOnlyAfterThePointerRests) {
    CaptureRig rig;
    rig.c().begin(false);
    rig.timers.advance(200);  // the pointer rests where the capture began
    rig.c().moved(QPointF(150, 150));
    rig.timers.advance(100);
    // Each move restarts the wait of 130 ms. 129 ms after this one, 229 ms have passed since the
    // first move and the hover still has not followed; one more millisecond completes the rest.
    rig.c().moved(QPointF(160, 150));
    rig.timers.advance(129);
    EXPECT_NE(rig.c().hover()->owner, "Editor");
    rig.timers.advance(1);
    EXPECT_EQ(rig.c().hover()->owner, "Editor");
    // Outside "Editor", which ends at x = 400 and y = 300, so the window behind it is found.
    rig.c().moved(QPointF(500, 500));
    rig.timers.advance(130);
    EXPECT_EQ(rig.c().hover()->owner, "Desktop");
}

TEST(Capture, ADragBecomesAPinnedCopiedImageByDefault) {
    CaptureRig rig;
    clearClipboard();
    rig.c().begin(false);
    rig.dragSelect(QRectF(50, 60, 200, 100));
    EXPECT_FALSE(rig.c().active());
    ASSERT_EQ(rig.model->pins().pins().size(), 1u);
    EXPECT_TRUE(clipboardHasPNG());
    QImage copied;
    copied.loadFromData(QGuiApplication::clipboard()->mimeData()->data("image/png"), "PNG");
    EXPECT_EQ(copied.size(), QSize(400, 200));  // 2 pixels per point
    rig.model->pins().closeAll();
}

TEST(Capture, AClickTakesTheWindowOnTheClickedDisplayOrEnds) {
    CaptureRig rig(R"({"float":false,"autoCopy":false})");
    // No "Desktop" entry here, so a point outside this one window hits nothing.
    rig.capture->windows = {{QRectF(-100, 100, 300, 200), "Wide", "", 3}};
    rig.c().begin(false);
    rig.c().down(QPointF(50, 150), 0);
    rig.c().dragged(QPointF(53, 152));  // 3.6 pt: still a click
    rig.c().up(QPointF(53, 152));
    ASSERT_TRUE(rig.c().selection());
    // The window runs from x = -100 to 200; the display begins at 0, so 200 of its 300 points
    // remain.
    EXPECT_EQ(*rig.c().selection(), QRectF(0, 100, 200, 200));  // clipped to the display
    key(rig.c(), Qt::Key_Escape);
    rig.c().begin(false);
    rig.c().down(QPointF(600, 500), 0);
    rig.c().up(QPointF(600, 500));
    // A click on no window has nothing to select and ends the capture instead of waiting for
    // another try.
    EXPECT_FALSE(rig.c().active());
}

TEST(Capture, ATinyDragEndsTheCapture) {
    CaptureRig rig;
    rig.c().begin(false);
    rig.c().down(QPointF(100, 100), 0);
    // 4.01 points is past the click distance, where the 3.6 points of the test above were not.
    // Taken as a click it could have picked the window at this point; as a drag with zero height
    // it gives nothing to pin.
    rig.c().dragged(QPointF(104.01, 100));  // a drag, but with no height
    rig.c().up(QPointF(104.01, 100));
    EXPECT_FALSE(rig.c().active());
    EXPECT_TRUE(rig.model->pins().pins().empty());
}

TEST(Capture, EditingMovesTheSelectionUntilTheFirstMark) {
    CaptureRig rig(R"({"float":false})");
    rig.c().begin(false);
    rig.dragSelect(QRectF(100, 100, 200, 100));
    ASSERT_TRUE(rig.c().canAdjust());
    ASSERT_NE(rig.c().toolbar(), nullptr);
    // The toolbar hangs 8 points under the selection.
    QRectF bar = ScreenSpace::rectToGlobal(QRectF(rig.c().toolbar()->geometry()));
    // With y growing upwards, bottom() is the larger y and so the toolbar's upper edge: 8 below
    // the selection's lower edge at 100 is 92. The tolerance allows for whole-pixel widget
    // geometry.
    EXPECT_NEAR(bar.bottom(), 100 - 8, 1);
    rig.c().down(QPointF(150, 150), 0);
    // The editor is hidden while the selection is being moved and comes back on release.
    EXPECT_FALSE(rig.c().editor()->isVisible());
    rig.c().dragged(QPointF(170, 160));
    rig.c().up(QPointF(170, 160));
    // The press was inside the selection, so the whole of it moves by (20, 10) and keeps its size.
    EXPECT_EQ(*rig.c().selection(), QRectF(120, 110, 200, 100));
    EXPECT_TRUE(rig.c().editor()->isVisible());
    rig.c().down(QPointF(320, 210), 0);  // the top-right handle
    rig.c().dragged(QPointF(50, 50));
    rig.c().up(QPointF(50, 50));
    // The corner was dragged past the opposite one at (120, 110). The selection does not turn over
    // but stops at its smallest width, 1.2 % of the display: 12 points on a display 1000 wide.
    EXPECT_NEAR(rig.c().selection()->width(), 0.012 * rig.display.width(), 1e-9);

    // Adding to the canvas directly goes around the editor's gestures, so the toolbar has to be
    // brought up to date by hand.
    rig.c().editor()->canvas().addMark(ShotMark{});
    rig.c().syncToolbar();
    EXPECT_FALSE(rig.c().canAdjust());
    EXPECT_TRUE(rig.c().tb().canUndo());
    EXPECT_FALSE(rig.c().liveLayer()->isVisible());
    QRectF before = *rig.c().selection();
    rig.c().down(before.center(), 0);
    // Once there is a mark, a press inside the selection no longer starts a move; undoing the only
    // mark gives that back.
    EXPECT_FALSE(rig.c().pressing());
    rig.c().editor()->undo();
    EXPECT_TRUE(rig.c().canAdjust());
}

TEST(Capture, ReturnCopiesTheAnnotatedImageAndCloses) {
    CaptureRig rig(R"({"float":false})");
    clearClipboard();
    rig.c().begin(false);
    rig.dragSelect(QRectF(100, 100, 50, 40));
    // Return is used here, unlike while selecting, and both copies and closes.
    EXPECT_TRUE(key(rig.c(), Qt::Key_Return));
    EXPECT_FALSE(rig.c().active());
    EXPECT_TRUE(clipboardHasPNG());
    EXPECT_EQ(ShotHUD::text(), "已复制到剪贴板");
}

TEST(Capture, PinActionOpensWhereTheSelectionWas) {
    CaptureRig rig(R"({"float":false})");
    rig.c().begin(false);
    rig.dragSelect(QRectF(100, 100, 200, 100));
    rig.c().toolAction(ToolItem::pin);
    EXPECT_FALSE(rig.c().active());
    ASSERT_EQ(rig.model->pins().pins().size(), 1u);
    QRectF frame = ScreenSpace::rectToGlobal(QRectF(rig.model->pins().pins().front()->geometry()));
    // top() is the smaller y, the lower edge on screen. The pin's window reaches below the picture
    // by the height of the strip, so the picture itself stays where the selection was.
    EXPECT_EQ(frame.top(), 100 - PinManager::strip);
    rig.model->pins().closeAll();
}

TEST(Capture, QuickRecognitionGoesStraightToThePadEvenAfterEscape) {
    CaptureRig rig;
    rig.shell->answers["vision.recognize"] = reply(R"({"text":"识别","lines":["识别"],"boxes":[],"codes":[]})");
    rig.c().begin(true);
    EXPECT_TRUE(rig.c().ocrQuick());
    rig.dragSelect(QRectF(100, 100, 200, 100));
    EXPECT_EQ(rig.c().phase(), CaptureController::Phase::busy);
    EXPECT_TRUE(rig.model->ocr().busy());
    // Escape takes the overlays away but does not withdraw the request: the text still arrives and
    // the pad opens.
    key(rig.c(), Qt::Key_Escape);
    zent::test::waitUntil([&] { return !rig.model->ocr().busy(); });
    EXPECT_EQ(rig.model->ocr().text(), "识别");
    // Has to stop the test here, since back() on an empty list is undefined.
    ASSERT_FALSE(rig.shell->windowOps.empty());
    EXPECT_EQ(std::get<1>(rig.shell->windowOps.back()), "ocrpad");
    // Default settings pin an ordinary selection; quick recognition does not.
    EXPECT_TRUE(rig.model->pins().pins().empty());
}

TEST(Capture, ALateRecognitionLeavesTheNextCaptureAlone) {
    CaptureRig rig;
    // Held requests stay unanswered until the test calls their callback, which lets it choose when
    // and in what order answers arrive.
    rig.shell->holding = {"vision.recognize"};
    rig.c().begin(true);
    rig.dragSelect(QRectF(100, 100, 200, 100));
    key(rig.c(), Qt::Key_Escape);
    // The second capture begins while the first one's recognition is still open, so the late
    // answer meets a capture it does not belong to and must not close it.
    rig.c().begin(false);
    ASSERT_TRUE(rig.c().active());
    ASSERT_EQ(rig.shell->held.size(), 1u);
    rig.shell->held[0].second(zent::Outcome<std::string>::success(R"({"text":"旧","lines":["旧"],"boxes":[],"codes":[]})"));
    zent::test::spin();
    EXPECT_TRUE(rig.c().active());
    EXPECT_FALSE(rig.c().overlays().empty());
    EXPECT_EQ(rig.model->ocr().text(), "旧");  // the pad still gets what it asked for
    rig.c().cancel();
}

TEST(Capture, ARecognitionForAnOlderPadIsDropped) {
    CaptureRig rig;
    rig.shell->holding = {"vision.recognize"};
    const QImage image = generatedImage(40, 20);
    rig.model->ocrToPad(image);
    rig.model->ocrToPad(image);
    ASSERT_EQ(rig.shell->held.size(), 2u);
    // Answered in reverse: the newer request first, then the older one. The pad keeps the newer
    // text although the older answer is the last to arrive.
    rig.shell->held[1].second(zent::Outcome<std::string>::success(R"({"text":"新","lines":["新"],"boxes":[],"codes":[]})"));
    zent::test::spin();
    rig.shell->held[0].second(zent::Outcome<std::string>::success(R"({"text":"旧","lines":["旧"],"boxes":[],"codes":[]})"));
    zent::test::spin();
    EXPECT_EQ(rig.model->ocr().text(), "新");
    EXPECT_FALSE(rig.model->ocr().busy());
}

TEST(Capture, APendingCaptureDoesNotKeepTheServiceAlive) {
    CaptureRig rig;
    rig.capture->hold = true;
    rig.c().begin(false);
    ASSERT_TRUE(rig.c().starting());
    // Taken before the owners let go; a weak pointer does not itself keep the service alive.
    std::weak_ptr<FakeCaptureService> service = rig.capture;
    // The shell's capability entry and the rig each hold the service. With both dropped, only the
    // pending capture could still own it, so expiry shows that it does not. rig.capture is null
    // from here on.
    rig.shell->capabilities.erase("capture");
    rig.capture.reset();
    EXPECT_TRUE(service.expired());
}

TEST(Capture, MaskTurnsEventsIntoGlobalPoints) {
    CaptureRig rig;
    rig.c().begin(false);
    OverlayMask* mask = rig.c().overlays().front()->contentView()->mask();
    QPointF global = mask->global(QPointF(10, 20));
    // The mask counts y downwards from its top edge, global points count upwards. A point 20 below
    // the top is therefore bottom() - 20, as bottom() is the larger y.
    EXPECT_EQ(global, QPointF(rig.display.left() + 10, rig.display.bottom() - 20));
    rig.c().rightDown();
    EXPECT_FALSE(rig.c().active());
}

}  // namespace
}  // namespace screenshot::test
