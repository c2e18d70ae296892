// The tray item of X11 panels against a freedesktop tray on a private X server: it docks, the
// slot shows the picture over the tray's background, clicks and hovering reach it, and a tray
// that starts after it (or in place of one that died) docks it.
#include "XEmbedTrayItem.h"

#include "TrayHostSlots.h"

#include <QMenu>
#include <QToolTip>

namespace zent::shell {
namespace {

using XEmbedTrayItemTest = TrayHostSlotsTest;

// Left half opaque red; right half green at half opacity (premultiplied).
QImage redAndHalfGreen() {
    QImage picture = filled(qRgba(255, 0, 0, 255));
    for (int y = 0; y < 64; ++y)
        for (int x = 32; x < 64; ++x) picture.setPixel(x, y, qRgba(0, 128, 0, 128));
    return picture;
}

TEST_F(XEmbedTrayItemTest, DocksAndShowsThePictureOverTheTraysBackground) {
    auto host = startTrayHost();
    XEmbedTrayItem item;
    // The green half must blend with the bar's grey.
    item.setPicture(redAndHalfGreen());
    ASSERT_TRUE(zent::test::waitUntil([&] { return item.docked(); }, 20000)) << host->stderrText();
    EXPECT_EQ(item.geometry(), QRect(slotX, slotY, slotSide, slotSide));
    // 0x80 of green over 0x30 grey kept at 127/255: 0x18 in red and blue, 0x98 in green.
    EXPECT_TRUE(zent::test::waitUntil([&] {
        return slotShows(display, [](int x, int) { return x < 11 ? 0xff0000u : 0x189818u; });
    }, 20000)) << std::hex << slotPixels(display)[0] << " " << slotPixels(display)[slotSide - 1];

    item.setPicture(filled(qRgba(0, 0, 255, 255)));
    EXPECT_TRUE(zent::test::waitUntil([&] { return slotShows(display, [](int, int) { return 0x0000ffu; }); }, 20000));
}

TEST_F(XEmbedTrayItemTest, ATrayThatBlendsAlphaGetsThePicturesOwnPixels) {
    auto host = startTrayHost(true);
    XEmbedTrayItem item;
    item.setPicture(redAndHalfGreen());
    ASSERT_TRUE(zent::test::waitUntil([&] { return item.docked(); }, 20000)) << host->stderrText();
    XWindowAttributes attributes{};
    ASSERT_TRUE(XGetWindowAttributes(display, item.window(), &attributes));
    EXPECT_EQ(attributes.depth, 32);
    // The window holds the picture with its alpha, not blended over anything.
    auto windowShows = [&](std::uint32_t left, std::uint32_t right) {
        XImage* image = XGetImage(display, item.window(), 0, 0, slotSide, slotSide, AllPlanes, ZPixmap);
        if (!image) return false;
        bool all = true;
        for (int y = 0; y < slotSide; ++y)
            for (int x = 0; x < slotSide; ++x) {
                const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, x, y));
                all = all && near(pixel >> 8, (x < 11 ? left : right) >> 8) && near(pixel, x < 11 ? left : right);
            }
        XDestroyImage(image);
        return all;
    };
    EXPECT_TRUE(zent::test::waitUntil([&] { return windowShows(0xffff0000u, 0x80008000u); }, 20000));
}

TEST_F(XEmbedTrayItemTest, ClicksAndHoverReachTheItem) {
    auto host = startTrayHost();
    XEmbedTrayItem item;
    item.setPicture(filled(qRgba(255, 255, 255, 255)));
    item.setToolTip(QStringLiteral("Zent"));
    QMenu menu;
    menu.addAction(QStringLiteral("退出"));
    item.setContextMenu(&menu);
    std::vector<QSystemTrayIcon::ActivationReason> reasons;
    QObject::connect(&item, &XEmbedTrayItem::activated, [&](QSystemTrayIcon::ActivationReason reason) { reasons.push_back(reason); });
    ASSERT_TRUE(zent::test::waitUntil([&] { return item.docked(); }, 20000)) << host->stderrText();

    XTestFakeMotionEvent(display, -1, slotX + slotSide / 2, slotY + slotSide / 2, CurrentTime);
    XFlush(display);
    EXPECT_TRUE(zent::test::waitUntil([&] { return QToolTip::isVisible() && QToolTip::text() == "Zent"; }, 20000));

    // Two presses in quick succession (sent together, so a busy machine cannot part them): a
    // trigger, then the pair is a double click.
    const std::vector<std::pair<std::vector<int>, std::vector<QSystemTrayIcon::ActivationReason>>> steps = {
        {{1, 1}, {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick}},
        {{2}, {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick}},
        {{3}, {QSystemTrayIcon::Trigger, QSystemTrayIcon::DoubleClick, QSystemTrayIcon::MiddleClick, QSystemTrayIcon::Context}},
    };
    for (const auto& [buttons, expected] : steps) {
        for (int button : buttons) click(button);
        EXPECT_TRUE(zent::test::waitUntil([&] { return reasons.size() >= expected.size(); }, 20000)) << "button " << buttons[0];
        EXPECT_EQ(reasons, expected) << "button " << buttons[0];
    }
    EXPECT_TRUE(zent::test::waitUntil([&] { return menu.isVisible(); }, 20000));
    const QPoint at = menu.geometry().topLeft();
    EXPECT_LE((at - QPoint(slotX + slotSide / 2, slotY + slotSide / 2)).manhattanLength(), 2) << at.x() << "," << at.y();
    menu.hide();
}

TEST_F(XEmbedTrayItemTest, ATrayStartedLaterOrInPlaceOfADeadOneDocksTheItem) {
    XEmbedTrayItem item;
    item.setPicture(filled(qRgba(0, 255, 0, 255)));
    zent::test::spin(20);
    EXPECT_FALSE(item.docked());
    EXPECT_TRUE(item.geometry().isEmpty());
    auto host = startTrayHost();
    ASSERT_TRUE(zent::test::waitUntil([&] { return item.docked(); }, 20000)) << host->stderrText();
    EXPECT_TRUE(zent::test::waitUntil([&] { return slotShows(display, [](int, int) { return 0x00ff00u; }); }, 20000));

    host.reset();
    ASSERT_TRUE(zent::test::waitUntil([&] { return !item.docked(); }, 20000));
    host = startTrayHost();
    ASSERT_TRUE(zent::test::waitUntil([&] { return item.docked(); }, 20000)) << host->stderrText();
    EXPECT_TRUE(zent::test::waitUntil([&] { return slotShows(display, [](int, int) { return 0x00ff00u; }); }, 20000));
}

}  // namespace
}  // namespace zent::shell

namespace zent::shell {
namespace {

// A tray announces itself again (or its announcement is heard after the item found it): the
// item is asked for once, not docked a second time in another slot.
TEST_F(XEmbedTrayItemTest, ATraysSecondAnnouncementDocksNothingTwice) {
    auto host = startTrayHost();
    XEmbedTrayItem first;
    ASSERT_TRUE(zent::test::waitUntil([&] { return first.docked(); }, 20000)) << host->stderrText();
    const Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
    XEvent manager{};
    manager.xclient.type = ClientMessage;
    manager.xclient.window = DefaultRootWindow(display);
    manager.xclient.message_type = XInternAtom(display, "MANAGER", False);
    manager.xclient.format = 32;
    manager.xclient.data.l[1] = static_cast<long>(selection);
    manager.xclient.data.l[2] = static_cast<long>(XGetSelectionOwner(display, selection));
    XSendEvent(display, DefaultRootWindow(display), False, StructureNotifyMask, &manager);
    XSync(display, False);
    // Items made after the announcement: their requests reach the tray after any the first item
    // made on hearing it.
    XEmbedTrayItem second;
    ASSERT_TRUE(zent::test::waitUntil([&] { return second.docked(); }, 20000));
    XEmbedTrayItem third;
    ASSERT_TRUE(zent::test::waitUntil([&] { return third.docked(); }, 20000));
    // The tray says what it docked in the order asked: the last item's line comes after any
    // second one of the first item.
    const std::string lastDock = "docked " + std::to_string(third.window()) + " ";
    ASSERT_TRUE(zent::test::waitUntil([&] { return host->stderrText().find(lastDock) != std::string::npos; }, 20000));
    const std::string said = host->stderrText(), firstDock = "docked " + std::to_string(first.window()) + " ";
    int docks = 0;
    for (std::size_t at = said.find(firstDock); at != std::string::npos; at = said.find(firstDock, at + 1)) ++docks;
    EXPECT_EQ(docks, 1) << said;
    EXPECT_EQ(first.geometry(), QRect(slotX, slotY, slotSide, slotSide));
}

}  // namespace
}  // namespace zent::shell
