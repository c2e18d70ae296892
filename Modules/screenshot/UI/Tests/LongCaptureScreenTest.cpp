// A long capture on a real X server with openbox: a window scrolls a tall page of known
// content under a fixed header, the shell's capture service grabs the screen, the wheel is
// turned through XTest, and the stitched page lands in the editor.
#include "LongCaptureFixture.h"
#include "ShotTestKit.h"
#include "WindowManagerRig.h"

#include "Capture/CaptureController.h"
#include "LongCapture/LongCaptureSession.h"
#include "Module/ScreenSpace.h"

#include "ShellCaptureService.h"
#include "ZentKit/ZentDesktop.h"

#include <QStandardPaths>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace screenshot::test {
namespace {

// The view under test: the header and footer stay, the page between them moves by the wheel.
class ScrollingPage : public QWidget {
public:
    // The view shows 240 rows, so one click of 48 leaves 192 rows in common between neighbouring
    // frames. Keep this well below the viewport: frames that share no rows cannot be joined.
    static constexpr int rowsPerClick = 48;
    explicit ScrollingPage(const ScrollingView& view) : view_(view) {
        setFixedSize(view.page.width(), view.header.height() + view.viewport + view.footer.height());
        setWindowTitle("zent long capture page");
    }
    int scrolled() const { return scrolled_; }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).drawImage(0, 0, view_.frame(scrolled_)); }
    void wheelEvent(QWheelEvent* event) override {
        // Turning the wheel towards the user gives a negative delta, so subtracting it moves down:
        // -120 / 120 * 48 adds 48 rows. The division is on integers, so a delta smaller than 120
        // moves nothing. The clamp keeps frame() inside the page: with 1100 rows, the 18th click
        // goes from 816 to 860 instead of 864.
        scrolled_ = std::clamp(scrolled_ - event->angleDelta().y() / 120 * rowsPerClick, 0, view_.maxScroll());
        update();
    }

private:
    // Held by reference, so the view must outlive the widget; the test declares it first.
    const ScrollingView& view_;
    int scrolled_ = 0;
};

TEST(LongCaptureScreen, AutomaticScrollingStitchesTheWholePageThroughTheShellsCapture) {
    zent::test::app();
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
    for (const char* tool : {"openbox", "xprop"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) GTEST_SKIP() << tool << " is not installed";
    WindowManager manager;
    ASSERT_TRUE(manager.running());

    const ScrollingView view{tallPage(320, 1100), bar(320, 36, QColor(30, 60, 140), "HEADER 固定标题"),
                             bar(320, 20, QColor(90, 90, 90), "footer"), 240};
    ScrollingPage page(view);
    page.move(300, 150);
    page.show();
    // Worked out afresh on each call, because the window manager may place the window elsewhere
    // than move() asked.
    auto regionPixels = [&] { return QRect(page.mapToGlobal(QPoint(0, 0)), page.size()); };
    QScreen* screen = QGuiApplication::primaryScreen();
    ASSERT_TRUE(zent::test::waitUntil(
        [&] {
            QRect r = regionPixels();
            // A grab of another size gives -1, which is not 0 either, so the wait goes on.
            return differingPixels(screen->grabWindow(0, r.x(), r.y(), r.width(), r.height()).toImage(), view.frame(0)) == 0;
        },
        5000))
        << "the page never showed";

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // What the shell's probe finds on this X server: screens and windows of others are reachable.
    zent::ZentDesktop::provide([] {
        zent::ZentDesktopFacts facts;
        facts.x11 = true;
        return facts;
    });
    // A failed ASSERT returns from the test early, and the destructor still takes the facts back
    // for the tests that follow. Being declared before the shell and the model, it runs after both
    // are gone.
    struct Forget {
        ~Forget() { zent::ZentDesktop::provide({}); }
    } forget;
    auto shell = std::make_shared<ScriptedBackend>();
    shell->settings = R"({"float": false})";
    shell->capabilities["capture"] = std::make_shared<zent::shell::ShellCaptureService>();
    zent::ModuleContext context("screenshot", dir.path().toStdString(), shell);
    ShotModel model(context);
    CaptureController& capture = model.capture();

    capture.beginLong();
    ASSERT_TRUE(zent::test::waitUntil([&] { return capture.active(); }, 5000));
    capture.commit(ScreenSpace::rectToGlobal(QRectF(regionPixels())), 0);
    LongCaptureSession* session = capture.longSession();
    ASSERT_TRUE(session && session->running());
    session->setAutoScroll(true);
    ASSERT_TRUE(session->autoScrolling()) << "XTest missing on the test server";
    QImage preview;
    ASSERT_TRUE(zent::test::waitUntil(
        [&] {
            // Taken once, past row 430 and with the session still running, so the kept picture
            // shows the capture at work.
            if (session->running() && page.scrolled() > view.maxScroll() / 2 && preview.isNull())
                preview = screen->grabWindow(0).toImage();
            return !session->running();
        },
        20000))
        << "still running at " << page.scrolled() << " of " << view.maxScroll();
    // The session has to end because the page did, not because it gave up halfway.
    EXPECT_EQ(page.scrolled(), view.maxScroll());
    keep(preview, "long-capture-screen-while-scrolling.png");

    ASSERT_TRUE(zent::test::waitUntil([&] { return capture.editor() != nullptr; }, 5000));
    zent::test::spin();
    keep(screen->grabWindow(0).toImage(), "long-capture-screen-editor.png");
    const QImage result = capture.editor()->base();
    keep(result, "long-capture-screen-result.png");
    const QImage expected = view.whole();
    // This must stay an ASSERT ahead of the pixel count: for unequal sizes differingPixels returns
    // -1, which would pass the upper bound below.
    ASSERT_EQ(result.size(), expected.size());
    // One pixel in a thousand may differ: 320 * 1156 / 1000 allows 369.
    EXPECT_LE(differingPixels(result, expected), expected.width() * expected.height() / 1000);
    capture.cancel();
}

}  // namespace
}  // namespace screenshot::test
