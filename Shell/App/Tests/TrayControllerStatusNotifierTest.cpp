// The shell's tray controller with a StatusNotifierWatcher on the session bus: its own items
// register there (the shell's and one per module that pushes), Qt's icons stay hidden, and the
// tray's clicks reach the actions.
#include "TrayController.h"

#include "PrivateBus.h"
#include "StandInStatusNotifierWatcher.h"
#include "ZentTesting/ScopedVariable.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace zent::shell {
namespace {

TEST(TrayControllerStatusNotifierTest, ItsOwnItemsRegisterWithTheWatcherAndTakeTheTraysClicks) {
    PrivateBus bus;
    // The only test of the program that asks for the session bus: Qt keeps the first it reaches.
    zent::testing::ScopedVariable sessionBus("DBUS_SESSION_BUS_ADDRESS", bus.address());
    zent::test::app();
    StandInStatusNotifierWatcher watcher(bus.address(), QStringLiteral("test-watcher"));
    QDBusConnection host = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("test-host"));
    std::vector<std::string> ran;
    {
        TrayController tray({[&] { ran.push_back("toggle"); }, [&] { ran.push_back("open"); },
                             [&](const std::string& m) { ran.push_back("module " + m); },
                             [](const std::string&) { return QStringLiteral("系统监控"); }});
        ASSERT_TRUE(zent::test::waitUntil([&] { return watcher.registered.size() == 1; }, 20000));
        tray.push("sysmon", JSONValue::parse(R"({"mode":"cpu","text":"CPU 12%"})"));
        ASSERT_TRUE(zent::test::waitUntil([&] { return watcher.registered.size() == 2; }, 20000));
        EXPECT_FALSE(tray.mainIcon()->isVisible());
        EXPECT_FALSE(tray.moduleIcon("sysmon")->isVisible());
        // The tray counts as one: no panel shown for want of a tray.
        bool noTray = false, asked = false;
        tray.whenNoTray(std::chrono::milliseconds(0), [&] { noTray = true; });
        QTimer::singleShot(0, [&] { asked = true; });
        ASSERT_TRUE(zent::test::waitUntil([&] { return asked; }, 20000));
        EXPECT_FALSE(noTray);

        const QString main = watcher.registered[0], sysmon = watcher.registered[1];
        EXPECT_EQ(itemProperty(host, main, QStringLiteral("Id")).toString(), QStringLiteral("zent"));
        EXPECT_EQ(itemProperty(host, sysmon, QStringLiteral("Id")).toString(), QStringLiteral("zent-sysmon"));
        const auto toolTip =
            qdbus_cast<StatusNotifierToolTip>(itemProperty(host, sysmon, QStringLiteral("ToolTip")).value<QDBusArgument>());
        EXPECT_EQ(toolTip.title, QStringLiteral("系统监控:CPU 12%"));
        // The text's white strokes are in the picture.
        const auto pixmaps =
            qdbus_cast<QList<StatusNotifierPixmap>>(itemProperty(host, sysmon, QStringLiteral("IconPixmap")).value<QDBusArgument>());
        ASSERT_FALSE(pixmaps.isEmpty());
        EXPECT_TRUE(pixmaps[0].argb.contains(QByteArray("\xff\xff\xff\xff", 4)));

        callItem(host, main, QStringLiteral("Activate"), {0, 0});
        callItem(host, sysmon, QStringLiteral("Activate"), {0, 0});
        callItem(host, sysmon, QStringLiteral("ContextMenu"), {0, 0});
        EXPECT_EQ(ran, (std::vector<std::string>{"toggle", "module sysmon"}));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("test-host"));
}

}  // namespace
}  // namespace zent::shell
