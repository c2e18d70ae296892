#pragma once
// The tests' freedesktop tray (zent-tray-host-probe) on the test's X server, and what its slots
// show: a bar of #303030 at (barX, 0) whose slots are 22 pixels square, 28 apart.
#include "ShellCore/BackendProcess.h"
#include "ZentKit/Tests/TestApp.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace zent::shell {

// The probe's bar is at (barX, 0); its first slot at (+4, +5), 22 pixels square.
inline constexpr int barX = 100, slotX = barX + 4, slotY = 5, slotSide = 22, slotStep = 28;

// The screen's pixels of the slot, 0xRRGGBB each, row by row.
inline std::vector<std::uint32_t> slotPixels(Display* display, int slot = 0) {
    std::vector<std::uint32_t> out;
    XImage* image = XGetImage(display, DefaultRootWindow(display), slotX + slot * slotStep, slotY, slotSide, slotSide, AllPlanes, ZPixmap);
    if (!image) return out;
    for (int y = 0; y < slotSide; ++y)
        for (int x = 0; x < slotSide; ++x) out.push_back(XGetPixel(image, x, y) & 0xffffff);
    XDestroyImage(image);
    return out;
}

inline bool near(std::uint32_t a, std::uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)) > 2) return false;
    return true;
}

// Every pixel of the slot as `expected(x, y)` says.
inline bool slotShows(Display* display, const std::function<std::uint32_t(int, int)>& expected, int slot = 0) {
    const std::vector<std::uint32_t> pixels = slotPixels(display, slot);
    if (pixels.size() != slotSide * slotSide) return false;
    for (int y = 0; y < slotSide; ++y)
        for (int x = 0; x < slotSide; ++x)
            if (!near(pixels[y * slotSide + x], expected(x, y))) return false;
    return true;
}

inline QImage filled(QRgb premultiplied) {
    QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
    picture.fill(premultiplied);
    return picture;
}

// A test on an X server with the means to read and click the tray's slots.
class TrayHostSlotsTest : public ::testing::Test {
protected:
    void SetUp() override {
        zent::test::app();
        if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X server";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
    }
    void TearDown() override {
        if (display) XCloseDisplay(display);
    }
    // The tray host, once the one before it (killed by the test before) gave the selection up.
    // argb: the tray names a 32-bit visual for its icons.
    std::unique_ptr<BackendProcess> startTrayHost(bool argb = false) {
        namespace fs = std::filesystem;
        const Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
        EXPECT_TRUE(zent::test::waitUntil([&] { return XGetSelectionOwner(display, selection) == None; }, 20000));
        std::vector<std::string> arguments{std::to_string(barX), "0", "#303030"};
        if (argb) arguments.push_back("argb");
        return std::make_unique<BackendProcess>(
            BackendProcess::Options{fs::path(ZENT_BIN_DIR) / "zent-tray-host-probe", arguments, {}}, [](const Frame&) {});
    }
    void click(int button, int slot = 0) {
        XTestFakeMotionEvent(display, -1, slotX + slot * slotStep + slotSide / 2, slotY + slotSide / 2, CurrentTime);
        XTestFakeButtonEvent(display, button, True, CurrentTime);
        XTestFakeButtonEvent(display, button, False, CurrentTime);
        XFlush(display);
    }

    Display* display = nullptr;
};

}  // namespace zent::shell
