// The capture service on a real X server (Xvfb, 1280 × 800, no window manager): windows of
// other processes with known titles, colours and places, and one window of our own.
#include "ShellCaptureService.h"

#include "CapabilityProbe.h"

#include "ShellCore/BackendProcess.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWindow>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

#include <unistd.h>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;

struct Probe {
    const char* title;
    QColor colour;
    QRect place;  // y-down pixels on the root window
};

// Blue is started last, so it is in front and covers part of red.
const Probe red{"zent probe red", QColor(0xff, 0x00, 0x00), QRect(100, 120, 200, 150)};
const Probe blue{"zent probe blue", QColor(0x00, 0x00, 0xff), QRect(250, 200, 200, 150)};
constexpr double screenHeight = 800;

class ShellCaptureTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        qputenv("QT_QPA_PLATFORM", "xcb");
        static int argc = 1;
        static char name[] = "ShellCaptureTests";
        static char* argv[] = {name, nullptr};
        app = new QApplication(argc, argv);
        // What the shell's probe tells the service: X11 here.
        ZentDesktop::provide([] { return CapabilityProbe(CapabilityProbe::currentSession(), std::nullopt).desktopFacts(); });
        for (const Probe* probe : {&red, &blue}) {
            probes.push_back(std::make_unique<BackendProcess>(BackendProcess::Options{
                fs::path(ZENT_BIN_DIR) / "zent-capture-probe",
                {probe->title, probe->colour.name().toStdString(), std::to_string(probe->place.x()),
                 std::to_string(probe->place.y()), std::to_string(probe->place.width()),
                 std::to_string(probe->place.height())},
                {}},
                [](const Frame&) {}));
            // Stacking follows mapping order; wait for each before starting the next.
            ASSERT_TRUE(waitForTitle(probe->title));
        }
        // Mapped is not painted: on a loaded machine the probes' pixels come later.
        ASSERT_TRUE(waitForColour(red.place.topLeft() + QPoint(10, 10), red.colour));
        ASSERT_TRUE(waitForColour(blue.place.center(), blue.colour));
        own = new QWidget;
        own->setWindowTitle("zent own window");
        own->setGeometry(600, 100, 120, 120);
        own->show();
        ASSERT_TRUE(waitFor([] { return own->windowHandle() && own->windowHandle()->isExposed(); }));
    }
    static void TearDownTestSuite() {
        delete own;
        probes.clear();
        delete app;
    }

    static std::optional<ZentWindowRect> find(const std::vector<ZentWindowRect>& rects, const QString& title) {
        for (const ZentWindowRect& rect : rects)
            if (rect.title == title) return rect;
        return std::nullopt;
    }
    static bool waitFor(const std::function<bool()>& done) {
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            if (done()) return true;
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        return false;
    }
    static bool waitForTitle(const char* title) {
        return waitFor([title] { return find(ShellCaptureService().windowRects(), title).has_value(); });
    }
    // The root window's pixel at `at` (y-down) shows `colour`.
    static bool waitForColour(QPoint at, QColor colour) {
        return waitFor([&] {
            QImage pixel = QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage();
            return !pixel.isNull() && pixel.pixelColor(0, 0).rgb() == colour.rgb();
        });
    }
    static QRectF globalFrame(const Probe& probe) {
        const QRect& p = probe.place;
        return QRectF(p.x(), screenHeight - (p.y() + p.height()), p.width(), p.height());
    }

    static inline QApplication* app = nullptr;
    static inline std::vector<std::unique_ptr<BackendProcess>> probes;
    static inline QWidget* own = nullptr;
};

TEST_F(ShellCaptureTest, AnXWaylandSessionIsNotTakenForX11) {
    // Qt on xcb, yet the X server sees X clients alone: grabbing its screens would show none
    // of the session's Wayland windows.
    CapabilityProbe xwayland({"wayland", "xcb", true}, std::nullopt);
    ZentDesktop::provide([&xwayland] { return xwayland.desktopFacts(); });
    ShellCaptureService capture;
    EXPECT_FALSE(capture.hasPermission());
    EXPECT_TRUE(capture.windowRects().empty());
    ZentDesktop::provide([] { return CapabilityProbe(CapabilityProbe::currentSession(), std::nullopt).desktopFacts(); });
}

TEST_F(ShellCaptureTest, WindowsComeFrontToBackInGlobalYUpPointsWithoutTheShellsOwn) {
    ShellCaptureService capture;
    EXPECT_TRUE(capture.hasPermission());
    std::vector<ZentWindowRect> rects = capture.windowRects();

    auto redRect = find(rects, red.title);
    auto blueRect = find(rects, blue.title);
    ASSERT_TRUE(redRect && blueRect);
    EXPECT_EQ(redRect->frame, globalFrame(red));
    EXPECT_EQ(blueRect->frame, globalFrame(blue));
    EXPECT_EQ(redRect->owner, "zent-capture-probe");
    EXPECT_NE(redRect->windowID, 0u);
    EXPECT_NE(redRect->windowID, blueRect->windowID);

    auto position = [&](const char* title) {
        return std::find_if(rects.begin(), rects.end(), [&](const ZentWindowRect& r) { return r.title == title; }) -
               rects.begin();
    };
    EXPECT_LT(position(blue.title), position(red.title));
    EXPECT_FALSE(find(rects, "zent own window"));
}

TEST_F(ShellCaptureTest, EachScreenIsGrabbedAndItsPixelsSitWhereTheWindowFramesSay) {
    ShellCaptureService capture;
    std::optional<Outcome<ZentCaptureService::Shots>> answer;
    capture.captureDisplays([&](Outcome<ZentCaptureService::Shots> shots) { answer = std::move(shots); });
    EXPECT_FALSE(answer) << "answered inside the call rather than from the event loop";
    QElapsedTimer waited;
    waited.start();
    while (!answer && waited.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_TRUE(answer);
    const ZentCaptureService::Shots& shots = answer->value();
    ASSERT_EQ(shots.size(), 1u);
    const ZentDisplayShot& shot = *shots[0];
    EXPECT_EQ(shot.frame(), QRectF(0, 0, 1280, 800));
    EXPECT_EQ(shot.scale(), 1.0);
    ASSERT_EQ(shot.image().size(), QSize(1280, 800));

    std::vector<ZentWindowRect> rects = capture.windowRects();
    for (const Probe* probe : {&red, &blue}) {
        SCOPED_TRACE(probe->title);
        auto rect = find(rects, probe->title);
        ASSERT_TRUE(rect);
        // A point of the window that blue does not cover, found through the window's frame.
        QRect pixels = shot.pixelRect(rect->frame);
        QPoint inside = probe == &red ? pixels.topLeft() + QPoint(10, 10) : pixels.center();
        EXPECT_EQ(shot.image().pixelColor(inside).rgb(), probe->colour.rgb());
    }
    // Where the two overlap, the front one shows.
    EXPECT_EQ(shot.image().pixelColor(290, 260).rgb(), blue.colour.rgb());
}

TEST(ShellCaptureConversion, FramesScaleFlipAndNameTheirOwner) {
    X11Window hidpi{7, QRect(200, 100, 400, 300), 0, "Editor", "notes"};
    X11Window classless{8, QRect(0, 0, 10, 10), ::getpid(), "", "bare"};
    X11Window ours{9, QRect(0, 0, 10, 10), 4242, "zent-shell", "panel"};
    X11Window ownHandle{10, QRect(0, 0, 10, 10), 0, "zent-shell", "tray"};

    auto rects = ShellCaptureService::toWindowRects({hidpi, classless, ours, ownHandle}, 4242, {10}, 2.0, 900);
    ASSERT_EQ(rects.size(), 2u);
    // 2 pixels per point; the window's bottom at 200 points lies 700 above the primary's bottom.
    EXPECT_EQ(rects[0].frame, QRectF(100, 700, 200, 150));
    EXPECT_EQ(rects[0].owner, "Editor");
    EXPECT_EQ(rects[0].windowID, 7u);
    // Without a class the process's command name stands in.
    EXPECT_EQ(rects[1].title, "bare");
    EXPECT_EQ(rects[1].owner, QString::fromStdString(fs::path(program_invocation_name).filename().string()).left(15));
}

}  // namespace
}  // namespace zent::shell
