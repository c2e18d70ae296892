// A long capture through the controller on the offscreen display: a scripted capture service
// shows a scrolling view inside the region frame after frame, the preview follows, and the
// stitched image ends where a capture ends (the editor or a pin).
#include "LongCaptureFixture.h"
#include "ShotTestKit.h"

#include "Capture/CaptureController.h"
#include "LongCapture/LongCaptureSession.h"
#include "Module/Module.h"
#include "Pin/PinManager.h"

#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace screenshot::test {
namespace {

// Runs long captures against pictures made in memory, with timers the tests move by hand. show()
// replaces the picture the scripted service holds, and grabAt() follows each such change with one
// grab interval, so a test decides which rows the session sees next. Tests that use start() let a
// settle time pass before the first grab. When a session ends with something to keep, a second
// settle time has to pass before the editor or the pin is looked for. The service's capture count
// shows whether grabbing has really stopped.
struct LongRig : ModelRig {
    // 900 rows behind a viewport of 240 give a largest scroll of 660, the last position the tests
    // use.
    ScrollingView view{tallPage(320, 900), bar(320, 36, QColor(30, 60, 140), "HEADER"), bar(320, 20, QColor(90, 90, 90), "footer"),
                       240};
    // The height is the header, viewport and footer of the view together: 36 + 240 + 20 = 296.
    // Change it along with them, or the region no longer frames exactly what show() draws.
    QRect regionPixels{100, 50, 320, 296};
    QRectF display;
    QRectF region;

    explicit LongRig(std::string settings = R"({"float": false})") : ModelRig(std::move(settings)) {
        // At scale 1 the display's size can serve directly as the picture's size in pixels, as
        // show() does.
        capture->scale = 1;
        display = capture->screens().front()->frame();
        region = ScreenSpace::rectToGlobal(QRectF(regionPixels));
    }
    CaptureController& c() { return model->capture(); }
    // The display as the service would picture it with the view scrolled that far.
    void show(int scrolled) {
        QImage screen(display.size().toSize(), QImage::Format_RGB32);
        screen.fill(QColor(60, 60, 60));
        QPainter(&screen).drawImage(regionPixels.topLeft(), view.frame(scrolled));
        capture->shots = {std::make_shared<zent::ZentDisplayShot>(1, display, 1, screen)};
    }
    // A region chosen in the overlay, then the long capture started on it.
    LongCaptureSession* start() {
        // The picture has to be in place before begin(), which captures the display.
        show(0);
        c().begin(false);
        c().startLong(region, 0);
        return c().longSession();
    }
    // The position is set before the timer moves, so the grab in that interval finds it. Giving a
    // position twice stands for a view that has stopped.
    void grabAt(std::initializer_list<int> positions) {
        for (int at : positions) {
            show(at);
            timers.advance(LongCaptureSession::interval.count());
        }
    }
};

TEST(LongCapture, StitchesWhileTheViewScrollsAndEndsInTheEditorAtFullSize) {
    LongRig rig;
    LongCaptureSession* session = rig.start();
    ASSERT_NE(session, nullptr);
    EXPECT_FALSE(rig.c().active()) << "the overlay leaves the screen before the first frame";
    ASSERT_TRUE(session->preview() && session->preview()->isVisible());
    EXPECT_FALSE(session->preview()->geometry().intersects(rig.regionPixels)) << "the preview would be captured";
    rig.timers.advance(LongCaptureSession::settle.count());
    // Steps of 80 leave 160 of the 240 rows in common. The last step is only 20, as at the end of
    // a real page, and the repeated 660 must add no rows: the height stays 36 + 900 + 20 = 956.
    rig.grabAt({80, 160, 240, 320, 400, 480, 560, 640, 660, 660});
    EXPECT_EQ(session->stitcher().height(), rig.view.whole().height());
    EXPECT_TRUE(session->preview()->status().contains("已拼接")) << session->preview()->status().toStdString();
    EXPECT_FALSE(session->preview()->thumbnail().isNull());
    keep(session->preview()->grab().toImage(), "long-capture-preview.png");

    QTest::keyClick(session->preview(), Qt::Key_Return);
    EXPECT_FALSE(session->preview()->isVisible());
    EXPECT_FALSE(rig.c().active()) << "the screen was pictured again with the preview still on it";
    // Hiding the preview and picturing the screen are separate steps; the time between them keeps
    // the preview out of the new picture.
    rig.timers.advance(LongCaptureSession::settle.count());
    ASSERT_TRUE(rig.c().active());
    ASSERT_EQ(rig.c().phase(), CaptureController::Phase::edit);
    ASSERT_NE(rig.c().editor(), nullptr);
    EXPECT_EQ(differingPixels(rig.c().editor()->base(), rig.view.whole()), 0);
    // The stitched image is not a crop of the screen: moving the selection would lose it.
    EXPECT_FALSE(rig.c().canAdjust());
    ASSERT_NE(rig.c().toolbar(), nullptr);
    EXPECT_EQ(rig.c().toolbar()->button(ToolItem::longCapture), nullptr);
    EXPECT_NE(rig.c().toolbar()->button(ToolItem::save), nullptr);
    // The image is 956 rows high, yet the selection that shows it has to fit the display.
    EXPECT_LE(rig.c().selection()->height(), rig.display.height());
    rig.c().cancel();
    // Objects given to deleteLater() go only when their event is delivered. No event loop runs
    // here, so the test delivers those events itself before it expects the session to be gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(rig.c().longSession(), nullptr);
}

TEST(LongCapture, FramesThatNeverOverlapStopWithTheMessageAndNothingToEdit) {
    LongRig rig;
    LongCaptureSession* session = rig.start();
    ASSERT_NE(session, nullptr);
    // A QPointer, since the failure may delete the preview; it then reads as null, and the check
    // below accepts either a deleted or a hidden one.
    QPointer<LongCapturePreview> preview = session->preview();
    rig.timers.advance(LongCaptureSession::settle.count());
    rig.grabAt({300});  // beyond the 240 rows the view shows at once
    EXPECT_TRUE(ShotHUD::text().startsWith("无法拼接:")) << ShotHUD::text().toStdString();
    EXPECT_FALSE(rig.c().active());
    EXPECT_FALSE(preview && preview->isVisible());
    // Counted after the failure, so any later grab shows up as a difference.
    const int captures = rig.capture->captures;
    rig.timers.advance(1000);
    EXPECT_EQ(rig.capture->captures, captures) << "grabbing went on after the failure";
}

TEST(LongCapture, AFailureAfterSomeProgressKeepsWhatWasJoined) {
    LongRig rig;
    rig.start();
    rig.timers.advance(LongCaptureSession::settle.count());
    // The move to 100 shares 140 rows with the first frame and is joined. The jump of 400 to 500
    // is beyond the viewport and shares none.
    rig.grabAt({100, 500});
    EXPECT_TRUE(ShotHUD::text().startsWith("无法拼接:"));
    rig.timers.advance(LongCaptureSession::settle.count());
    ASSERT_NE(rig.c().editor(), nullptr);
    ScrollingView seen = rig.view;
    // What was joined covers page rows 0 to 339: 100 scrolled past plus the 240 in view. whole()
    // then puts the footer straight below them, as the result must have it.
    seen.page = rig.view.page.copy(0, 0, 320, 100 + 240);
    EXPECT_EQ(differingPixels(rig.c().editor()->base(), seen.whole()), 0);
    rig.c().cancel();
}

TEST(LongCapture, EscapeThrowsTheResultAwayAndAHotkeyWaitsForTheEnd) {
    LongRig rig;
    LongCaptureSession* session = rig.start();
    ASSERT_NE(session, nullptr);
    rig.timers.advance(LongCaptureSession::settle.count());
    rig.grabAt({100});
    const int captures = rig.capture->captures;
    rig.c().begin(false);  // a second capture would cover the region
    EXPECT_EQ(rig.capture->captures, captures);
    EXPECT_FALSE(rig.c().active());
    QTest::keyClick(session->preview(), Qt::Key_Escape);
    EXPECT_FALSE(rig.c().active());
    EXPECT_EQ(rig.model->pins().pins().size(), 0u);
    rig.timers.advance(1000);
    EXPECT_EQ(rig.capture->captures, captures);
    // With the session ended, the same call that was refused above has to work again.
    rig.c().begin(false);
    EXPECT_TRUE(rig.c().active());
    rig.c().cancel();
}

TEST(LongCapture, WithPinningAtOnceTheResultIsPinned) {
    // Without "float": false the result goes to a pin instead of the editor.
    LongRig rig("{}");
    LongCaptureSession* session = rig.start();
    ASSERT_NE(session, nullptr);
    rig.timers.advance(LongCaptureSession::settle.count());
    rig.grabAt({120});
    session->preview()->stopButton()->click();
    rig.timers.advance(LongCaptureSession::settle.count());
    ASSERT_EQ(rig.model->pins().pins().size(), 1u);
    EXPECT_FALSE(rig.c().active());
    rig.model->pins().closeAll();
}

TEST(LongCapture, TheHotkeyActionStartsASelectionThatTurnsIntoALongCapture) {
    LongRig rig;
    rig.show(0);
    Module module(*rig.context);
    // The module has a model of its own, so the controller to watch is this one and not rig.c().
    // The context, and with it the scripted service, is the rig's.
    CaptureController& c = module.model().capture();
    module.handle(zent::ModuleAction::hotkey("longCapture"));
    ASSERT_TRUE(c.active());
    EXPECT_TRUE(c.longQuick());
    // After this hotkey, committing a region starts the session directly; after an ordinary
    // begin() it opens the editor.
    c.commit(rig.region, 0);
    ASSERT_NE(c.longSession(), nullptr);
    EXPECT_TRUE(c.longSession()->running());
    // Offscreen there is no X server to scroll with: the button says why instead.
    QPushButton* autoButton = c.longSession()->preview()->autoButton();
    EXPECT_FALSE(autoButton->isEnabled());
    EXPECT_FALSE(autoButton->toolTip().isEmpty());
    module.willTerminate();
    // The session may be gone or merely stopped; both count as ended.
    EXPECT_FALSE(c.longSession() && c.longSession()->running());
    module.handle(zent::ModuleAction::hotkey("take"));
    // The flag set by the long hotkey must not carry over, or this ordinary selection would turn
    // into a long capture too.
    EXPECT_FALSE(c.longQuick());
    module.willTerminate();
}

TEST(LongCapture, TheActionIgnoresTheCaptureDelay) {
    // The delay is for setting up what a normal capture shows; a long capture's selection is made
    // now and its frames come while the user scrolls, so it never waits on a countdown.
    LongRig rig(R"({"float": false, "delay": 3})");
    rig.show(0);
    Module module(*rig.context);
    CaptureController& c = module.model().capture();
    module.handle(zent::ModuleAction::hotkey("longCapture"));
    EXPECT_TRUE(c.active());
    EXPECT_TRUE(c.longQuick());
    // Ends the first capture, so that active() below speaks for the "take" action alone.
    module.willTerminate();
    module.handle(zent::ModuleAction::hotkey("take"));
    EXPECT_FALSE(c.active()) << "an ordinary capture still waits for the delay";
    module.willTerminate();
}

TEST(LongCapture, TheToolbarButtonTurnsTheSelectionIntoALongCapture) {
    LongRig rig;
    rig.show(0);
    rig.c().begin(false);
    rig.c().commit(rig.region, 0);
    ASSERT_EQ(rig.c().phase(), CaptureController::Phase::edit);
    ToolButton* button = rig.c().toolbar()->button(ToolItem::longCapture);
    ASSERT_NE(button, nullptr);
    button->click();
    ASSERT_NE(rig.c().longSession(), nullptr);
    EXPECT_TRUE(rig.c().longSession()->running());
    EXPECT_FALSE(rig.c().active());
    rig.c().cancel();
}

TEST(LongCapture, ThePreviewGoesBesideTheRegionWhereThereIsRoom) {
    const QRect screen(0, 0, 1366, 768);
    const QSize size(200, 300);
    struct Case {
        QRect region;
        QPoint expected;
    };
    // The sides are tried in this order, and 11 pixels stay clear between region and preview. The
    // first region covers columns 100 to 499, so the preview starts at 511. In the second, 6
    // columns remain on the right, too few for 200, and the preview fills 689 to 888, left of 900.
    for (const Case& c : {Case{{100, 100, 400, 300}, {511, 100}},       // right
                          Case{{900, 100, 460, 300}, {689, 100}},       // left
                          Case{{0, 50, 1366, 300}, {0, 361}},           // below
                          Case{{0, 400, 1366, 360}, {0, 89}},           // above
                          Case{{0, 0, 1366, 768}, {0, 0}}}) {           // nowhere: a corner
        QRect place = LongCaptureSession::previewPlace(c.region, size, screen);
        EXPECT_EQ(place.topLeft(), c.expected) << c.region.x() << "," << c.region.y();
        // Holds for the last case too, where covering part of the region cannot be avoided.
        EXPECT_TRUE(screen.contains(place));
    }
}

}  // namespace
}  // namespace screenshot::test
