// Message windows in a Wayland session: hung on a window of ours, never parentless.
#include "TestApp.h"

#include "ZentKit/ZentDesktop.h"
#include "ZentKit/ZentMessageWindow.h"

#include <QLabel>
#include <QWindow>

#include <gtest/gtest.h>

namespace zent::test {
namespace {

// Sets the desktop's answers for one scope. The constructor installs a provider and the destructor
// puts an empty one in its place, so a test that leaves early through a failed ASSERT still passes
// nothing on to the next.
struct DesktopFacts {
    explicit DesktopFacts(bool nativeWayland) {
        ZentDesktop::provide([nativeWayland] {
            ZentDesktopFacts facts;
            facts.waylandSession = nativeWayland;
            facts.nativeWayland = nativeWayland;
            return facts;
        });
    }
    ~DesktopFacts() { ZentDesktop::provide({}); }
};

TEST(ZentMessageWindow, OnWaylandAMessageIsAPopupOfAShownWindowOfOursOrNotShownAtAll) {
    app();
    const DesktopFacts wayland(true);
    QLabel message(nullptr, Qt::Tool | Qt::FramelessWindowHint);
    message.setText("已复制");
    message.adjustSize();
    EXPECT_FALSE(ZentMessageWindow::attach(&message)) << "no window of ours is shown to hang it on";

    QWidget window;
    window.setGeometry(100, 100, 400, 300);
    window.show();
    // attach has just failed for want of a shown window, so the second attempt must wait until
    // this one has a native handle that reports itself visible.
    ASSERT_TRUE(waitUntil([&] { return window.windowHandle() && window.windowHandle()->isVisible(); }));
    ASSERT_TRUE(ZentMessageWindow::attach(&message));
    EXPECT_EQ(message.windowType(), Qt::ToolTip);
    ASSERT_NE(message.windowHandle(), nullptr);
    EXPECT_EQ(message.windowHandle()->transientParent(), window.windowHandle());
    EXPECT_TRUE(window.geometry().contains(message.geometry())) << "placed over its window";
}

TEST(ZentMessageWindow, ElsewhereAMessageIsLeftAsItIs) {
    app();
    // In the first pass the optional stays empty and no provider is installed; in the second, one
    // answers false to both Wayland facts. The message must stay a parentless Qt::Tool either way.
    for (bool shell : {false, true}) {
        std::optional<DesktopFacts> x11;
        if (shell) x11.emplace(false);
        QLabel message(nullptr, Qt::Tool | Qt::FramelessWindowHint);
        EXPECT_TRUE(ZentMessageWindow::attach(&message));
        EXPECT_EQ(message.windowType(), Qt::Tool);
        // No handle at all also passes, since a native window need not exist yet.
        EXPECT_TRUE(!message.windowHandle() || !message.windowHandle()->transientParent());
    }
}

TEST(ZentMessageWindow, AMessageWithoutAWindowIsToldWhereTheShellSays) {
    QStringList told;
    ZentMessageWindow::tell("lost");  // nowhere yet: no harm
    ZentMessageWindow::tellWith([&](const QString& text) { told << text; });
    ZentMessageWindow::tell("截图失败");
    // The handler refers to the local list, so it must be taken out before the test returns.
    ZentMessageWindow::tellWith({});
    EXPECT_EQ(told, QStringList{"截图失败"});
}

}  // namespace
}  // namespace zent::test
