// The one-key captures (the screen under the pointer, the front window), the delay before a
// capture with its countdown, the size limit, and quick recognition straight to the clipboard.
#include "ShotTestKit.h"

#include "Capture/CaptureController.h"
#include "Capture/DelayCountdown.h"
#include "Module/Module.h"
#include "Pin/PinManager.h"

#include <QClipboard>
#include <QCursor>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

namespace screenshot::test {
namespace {

using Mode = CaptureController::Mode;

// The size of the PNG on the clipboard: what a capture pinned at once copies.
QSize copiedSize() {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    // With no PNG this gives an invalid size (-1 × -1), and bytes that do not decode give a null
    // image of 0 × 0. A missing or broken copy therefore fails the size comparison in the test
    // instead of crashing here.
    if (!mime || !mime->hasFormat("image/png")) return {};
    QImage image;
    image.loadFromData(mime->data("image/png"), "PNG");
    return image.size();
}

// The window list runs front to back: "Editor" first, then "Desktop" covering the whole display,
// so the front window and the window under a point can differ. The clipboard is emptied because it
// is shared by the whole process, and a picture left by an earlier test would satisfy
// copiedSize().
struct ModesRig : ModelRig {
    QRectF display;
    explicit ModesRig(std::string settings = "{}") : ModelRig(std::move(settings)) {
        display = capture->screens().front()->frame();
        capture->windows = {{QRectF(100, 100, 300, 200), "Editor", "doc", 7}, {display, "Desktop", "", 1}};
        QGuiApplication::clipboard()->clear();
    }
    // Runs before the members of ModelRig are destroyed, so the model is still there to end an
    // open capture and close the pins a test left behind.
    ~ModesRig() {
        model->capture().cancel();
        model->pins().closeAll();
    }
    CaptureController& c() { return model->capture(); }
};

TEST(CaptureModes, FullScreenTakesTheDisplayUnderThePointer) {
    ModesRig rig;
    // A second display to the left, first in the list; the pointer is on the screen Qt knows.
    auto main = rig.capture->screens().front();
    // At 1 pixel per point this display gives a 640 × 480 picture. Code that took the first entry
    // of the list would copy that size instead of the main display's.
    auto left = std::make_shared<zent::ZentDisplayShot>(9, QRectF(-640, 0, 640, 480), 1, generatedImage(640, 480));
    rig.capture->shots = {left, main};
    // The left display covers only negative x, so a pointer at x = 100 is outside it.
    QCursor::setPos(QPoint(100, 100));
    rig.c().begin(Mode::fullScreen);
    // The fake service has answered by the time begin() returns, and with default settings the
    // picture is pinned at once, so nothing stays on screen to be ended.
    EXPECT_FALSE(rig.c().active());
    ASSERT_EQ(rig.model->pins().pins().size(), 1u);
    EXPECT_EQ(copiedSize(), main->image().size());
}

TEST(CaptureModes, ActiveWindowTakesTheFrontWindowCutToItsDisplay) {
    ModesRig rig;
    rig.c().begin(Mode::activeWindow);
    ASSERT_EQ(rig.model->pins().pins().size(), 1u);
    EXPECT_EQ(copiedSize(), QSize(600, 400));  // 300 × 200 points at 2 pixels per point
    rig.model->pins().closeAll();

    // The window spans x from -100 to 200 and the display starts at 0, which leaves 200 × 200
    // points, or 400 × 400 pixels.
    rig.capture->windows = {{QRectF(-100, 100, 300, 200), "Wide", "", 3}};
    rig.c().begin(Mode::activeWindow);
    EXPECT_EQ(copiedSize(), QSize(400, 400));  // the part on the display

    rig.capture->windows.clear();
    rig.c().begin(Mode::activeWindow);
    EXPECT_EQ(ShotHUD::text(), "没有可截取的窗口");
    // Still the two captures from above: with no window to take, begin() gives up before it asks
    // the service for pictures.
    EXPECT_EQ(rig.capture->captures, 2);
}

TEST(CaptureModes, InTheEditorModeAWholeCaptureOpensTheEditorOverIt) {
    ModesRig rig(R"({"float":false})");
    rig.c().begin(Mode::activeWindow);
    ASSERT_TRUE(rig.c().active());
    EXPECT_EQ(rig.c().phase(), CaptureController::Phase::edit);
    // The selection is the window's frame in points, set without any drag; with "float" off it
    // goes to the editor and no pin is made.
    EXPECT_EQ(rig.c().selection(), QRectF(100, 100, 300, 200));
    EXPECT_TRUE(rig.model->pins().pins().empty());
}

TEST(CaptureModes, TheDelayCountsDownAndEscapeCancelsIt) {
    ModesRig rig(R"({"delay":3})");
    rig.c().begin(Mode::fullScreen);
    DelayCountdown* countdown = rig.c().countdown();
    ASSERT_NE(countdown, nullptr);
    EXPECT_TRUE(countdown->isVisible());
    EXPECT_EQ(countdown->numberText(), "3");
    // The rig's timers move only when told to, so the countdown is stepped exactly and the test
    // never really waits.
    rig.timers.advance(1000);
    EXPECT_EQ(countdown->numberText(), "2");
    rig.c().begin(Mode::fullScreen);  // a second press while counting does nothing
    // The same pointer shows that the running countdown was kept, not replaced by a new one
    // starting again from 3.
    EXPECT_EQ(rig.c().countdown(), countdown);
    QTest::keyClick(countdown, Qt::Key_Escape);
    EXPECT_EQ(rig.c().countdown(), nullptr);
    EXPECT_EQ(ShotHUD::text(), "已取消延时截图");
    // Well past the three seconds and the settling time, so a timer that survived the Escape would
    // fire here and raise the capture count.
    rig.timers.advance(10000);
    EXPECT_EQ(rig.capture->captures, 0);
    EXPECT_TRUE(rig.model->pins().pins().empty());

    // Run to its end: the capsule goes first, the pictures are taken once it is off screen.
    rig.c().begin(Mode::fullScreen);
    // The controller lets go of the countdown and it is deleted later, so a guarded pointer is
    // needed to look at it after its end.
    QPointer<DelayCountdown> second = rig.c().countdown();
    ASSERT_TRUE(second);
    rig.timers.advance(3000);
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(rig.capture->captures, 0);
    rig.timers.advance(DelayCountdown::settle.count());
    EXPECT_EQ(rig.capture->captures, 1);
    EXPECT_EQ(rig.model->pins().pins().size(), 1u);
    // Deferred deletions are not run by advancing the fake timers; they are sent by hand so that
    // the last check can see the object gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(second.isNull());
}

TEST(CaptureModes, QuickRecognitionAndOddDelaysDoNotWait) {
    ModesRig rig(R"({"delay":7})");  // not an offered choice: no delay
    rig.c().begin(Mode::region);
    EXPECT_TRUE(rig.c().active());
    rig.c().cancel();
    rig.shell->settings = R"({"delay":5})";
    // Changing the shell's settings is not enough: the model works from what it last read.
    rig.model->readCfg();
    // With five seconds stored, the capture is still active right after this call although no
    // timer was advanced, so quick recognition skips the delay.
    rig.c().begin(Mode::region, true);
    EXPECT_EQ(rig.c().countdown(), nullptr);
    EXPECT_TRUE(rig.c().active());
}

TEST(CaptureModes, AWindowClosedDuringTheDelayEndsWithAMessage) {
    ModesRig rig(R"({"delay":3})");
    rig.c().begin(Mode::activeWindow);
    // The window in front when the key was pressed closes; another one is in front now.
    rig.capture->windows = {{QRectF(10, 10, 50, 50), "Other", "", 8}, {rig.display, "Desktop", "", 1}};
    // Both waits have to pass: the countdown itself, then the settling time after it is hidden.
    rig.timers.advance(3000 + DelayCountdown::settle.count());
    // The pictures are taken before the loss is noticed. The window chosen at the key press was
    // number 7; the one now in front, number 8, is not taken in its place.
    EXPECT_EQ(rig.capture->captures, 1);
    EXPECT_EQ(ShotHUD::text(), "要截取的窗口已关闭,截图取消");
    EXPECT_FALSE(rig.c().active());
    EXPECT_TRUE(rig.model->pins().pins().empty());
    EXPECT_FALSE(rig.c().starting());
}

TEST(CaptureModes, PicturesBeyondSixteenThousandPixelsAreRefused) {
    ModesRig rig;
    // The limit holds for each side separately and includes 16384 itself. The other side is only 8
    // pixels, which keeps each image near half a megabyte.
    struct Case {
        QSize pixels;
        bool refused;
    } cases[] = {{{16385, 8}, true}, {{8, 16385}, true}, {{16384, 8}, false}};
    for (const auto& c : cases) {
        QImage image(c.pixels, QImage::Format_RGB32);
        image.fill(Qt::gray);
        rig.capture->shots = {std::make_shared<zent::ZentDisplayShot>(1, QRectF(QPointF(0, 0), QSizeF(c.pixels)), 1, image)};
        // Replaces the text left by the previous case; without it the accepted picture, which
        // comes last, would still show the refusal before it.
        ShotHUD::show("—");
        rig.c().begin(Mode::region);
        EXPECT_EQ(rig.c().active(), !c.refused) << c.pixels.width() << "×" << c.pixels.height();
        EXPECT_EQ(ShotHUD::text() == "截图失败:画面超过 16384×16384 像素,无法截取", c.refused);
        EXPECT_FALSE(rig.c().starting());
        rig.c().cancel();
    }
}

TEST(CaptureModes, QuickRecognitionCanCopyTheTextAtOnce) {
    ModesRig rig(R"({"ocrToClipboard":true})");
    // The blanks around the text are there to be trimmed, while the line break inside must
    // survive. The message then shows the first line only.
    rig.shell->answers["vision.recognize"] = reply(R"({"text":"  第一行\n第二行 ","lines":[],"boxes":[],"codes":[]})");
    rig.c().begin(Mode::region, true);
    rig.c().commit(QRectF(100, 100, 200, 100), 0);
    // The answer arrives through the event loop, so the end of the capture has to be waited for.
    zent::test::waitUntil([&] { return !rig.c().active(); });
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "第一行\n第二行");
    EXPECT_EQ(ShotHUD::text(), "已复制:第一行");
    EXPECT_TRUE(rig.shell->windowOps.empty());  // the pad stays closed
    EXPECT_FALSE(rig.model->ocr().busy());

    // Nothing recognised: the clipboard keeps what it had.
    rig.shell->answers["vision.recognize"] = reply(R"({"text":"","lines":[],"boxes":[],"codes":[]})");
    rig.c().begin(Mode::region, true);
    rig.c().commit(QRectF(100, 100, 200, 100), 0);
    zent::test::waitUntil([&] { return !rig.c().active(); });
    EXPECT_EQ(ShotHUD::text(), "没有识别到文字");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "第一行\n第二行");

    // The recognise button of an ordinary capture still opens the pad.
    rig.shell->answers["vision.recognize"] = reply(R"({"text":"板","lines":[],"boxes":[],"codes":[]})");
    // "float" is off so that the capture stays open with its toolbar. "ocrToClipboard" stays on,
    // which shows that it does not divert the recognise button.
    rig.shell->settings = R"({"ocrToClipboard":true,"float":false})";
    rig.model->readCfg();
    rig.c().begin(Mode::region);
    rig.c().commit(QRectF(100, 100, 200, 100), 0);
    rig.c().toolAction(ToolItem::ocr);
    zent::test::waitUntil([&] { return !rig.shell->windowOps.empty(); });
    EXPECT_EQ(rig.model->ocr().text(), "板");
}

TEST(CaptureModes, TheCopyPathButtonSavesTheAnnotatedCaptureAndCopiesWhereItWent) {
    ModesRig rig;
    auto folder = rig.dataDir / "shots";
    std::filesystem::create_directories(folder);
    rig.shell->settings = R"({"float":false,"saveDir":")" + folder.string() + R"("})";
    rig.model->readCfg();
    rig.c().begin(Mode::region);
    rig.c().commit(QRectF(100, 100, 50, 40), 0);
    ASSERT_EQ(rig.c().phase(), CaptureController::Phase::edit);
    rig.c().toolAction(ToolItem::copyPath);
    EXPECT_FALSE(rig.c().active());
    // The file is already written when toolAction() returns, so it can be looked up without
    // waiting.
    auto saved = std::filesystem::directory_iterator(folder)->path();
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), saved.string());
    // Read back from disk: 50 × 40 points at 2 pixels per point.
    EXPECT_EQ(QImage(QString::fromStdString(saved.string())).size(), QSize(100, 80));
}

TEST(CaptureModes, TheModuleRunsEachCaptureAction) {
    ModesRig rig;
    // This module has a model of its own beside the rig's, so the pins are read from
    // module.model(); the fake service and the clipboard are shared.
    Module module(*rig.context, rig.clock, rig.timers.factory());
    module.handle(zent::ModuleAction::hotkey("fullScreen"));
    EXPECT_EQ(module.model().pins().pins().size(), 1u);
    EXPECT_EQ(copiedSize(), rig.capture->screens().front()->image().size());
    module.handle(zent::ModuleAction::hotkey("activeWindow"));
    EXPECT_EQ(copiedSize(), QSize(600, 400));
    // The rig's destructor reaches only its own model, so this module has to be shut down here.
    module.willTerminate();
}

}  // namespace
}  // namespace screenshot::test
