// The shell's tray controller on X11 with a tray of X11 panels and no StatusNotifierWatcher: its
// own items take the pictures (Qt's stay hidden), clicks reach the actions, and the shell's icon
// says where it is.
#include "TrayController.h"

#include "TrayHostSlots.h"
#include "ZentTesting/ScopedVariable.h"

#include <QTimer>

namespace zent::shell {
namespace {

using TrayControllerXEmbedTest = TrayHostSlotsTest;

TEST_F(TrayControllerXEmbedTest, ItsOwnItemsDockShowThePicturesAndTakeClicks) {
    // No session bus, so no watcher: the tray of X11 panels is the one there is.
    zent::testing::ScopedVariable noBus("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
    auto host = startTrayHost();
    std::vector<std::string> ran;
    TrayController tray({[&] { ran.push_back("toggle"); }, [&] { ran.push_back("open"); },
                         [&](const std::string& m) { ran.push_back("module " + m); },
                         [](const std::string&) { return QStringLiteral("系统监控"); }});
    ASSERT_TRUE(zent::test::waitUntil([&] { return tray.mainGeometry() == QRect(slotX, slotY, slotSide, slotSide); }, 20000))
        << host->stderrText();
    EXPECT_FALSE(tray.mainIcon()->isVisible());
    // The tray that docked the icon counts as one: no panel shown for want of a tray.
    bool noTray = false, asked = false;
    tray.whenNoTray(std::chrono::milliseconds(0), [&] { noTray = true; });
    QTimer::singleShot(0, [&] { asked = true; });
    ASSERT_TRUE(zent::test::waitUntil([&] { return asked; }, 20000));
    EXPECT_FALSE(noTray);
    // Qt's balloon belongs to its hidden item: the caller shows the message some other way.
    EXPECT_FALSE(tray.showMessage(QStringLiteral("番茄钟"), QStringLiteral("时间到")));
    tray.push("sysmon", JSONValue::parse(R"({"mode":"cpu","text":"CPU 12%"})"));
    // The text's white strokes in the second slot, over the bar's grey.
    EXPECT_TRUE(zent::test::waitUntil([&] {
        const std::vector<std::uint32_t> pixels = slotPixels(display, 1);
        return std::any_of(pixels.begin(), pixels.end(), [](std::uint32_t pixel) { return pixel == 0xffffff; });
    }, 20000));
    EXPECT_FALSE(tray.moduleIcon("sysmon")->isVisible());

    click(1, 0);
    ASSERT_TRUE(zent::test::waitUntil([&] { return !ran.empty(); }, 20000));
    click(2, 1);
    click(1, 1);
    ASSERT_TRUE(zent::test::waitUntil([&] { return ran.size() >= 2; }, 20000));
    EXPECT_EQ(ran, (std::vector<std::string>{"toggle", "module sysmon"}));
}

}  // namespace
}  // namespace zent::shell
