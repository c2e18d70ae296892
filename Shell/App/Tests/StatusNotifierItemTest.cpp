// The tray item for trays on D-Bus against a stand-in watcher and host on a private bus: it
// registers under a name of its own (and again with a watcher that restarts), hands its pictures
// in network byte order with straight alpha, says when they change, and passes the tray's
// clicks on.
#include "StatusNotifierItem.h"

#include "PrivateBus.h"
#include "StandInStatusNotifierWatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusObjectPath>
#include <QMenu>

#include <gtest/gtest.h>

namespace zent::shell {

// Hears the signals an item sends (any member of the interface it is connected for).
class SignalLog : public QObject {
    Q_OBJECT
public:
    QStringList heard;
public slots:
    // Keeps the member name alone, so tests compare which signals came and in what order.
    void signalled(const QDBusMessage& message) { heard << message.member(); }
};

namespace {

class StatusNotifierItemTest : public ::testing::Test {
protected:
    StatusNotifierItemTest() {
        zent::test::app();
        host = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("test-host"));
    }
    // Runs before the members are destroyed, so the private bus is still there. Qt keeps
    // connections by name: if this one stayed, the next test's connectToBus would get it back,
    // tied to the old bus.
    ~StatusNotifierItemTest() override { QDBusConnection::disconnectFromBus(QStringLiteral("test-host")); }

    // Has to be called before the signal is expected, since the bus does not replay earlier ones.
    // The slot is found by its text, so its argument must stay spelled as in SignalLog.
    void listen(const QString& service, const char* name) {
        ASSERT_TRUE(host.connect(service, QStringLiteral("/StatusNotifierItem"), QStringLiteral("org.kde.StatusNotifierItem"),
                                 QLatin1String(name), &log, SLOT(signalled(QDBusMessage))));
    }

    PrivateBus bus;
    // QDBusConnection has no default constructor, so the member starts with a stand-by value that
    // the constructor's body replaces.
    QDBusConnection host{QStringLiteral("")};
    SignalLog log;
};

// A picture whose first pixel is opaque and whose second is half transparent: the byte order
// and the alpha's form both show in the first eight bytes.
QImage testPicture() {
    QImage picture(64, 64, QImage::Format_ARGB32_Premultiplied);
    picture.fill(qRgb(0x11, 0x22, 0x33));
    // The image stores colours already multiplied by alpha: 0x40, 0x80, 0xc0 at alpha 0x80 are
    // held as about 0x20, 0x40, 0x60. Pixels handed over without undoing that would show the
    // halved values.
    picture.setPixel(1, 0, qPremultiply(qRgba(0x40, 0x80, 0xc0, 0x80)));
    return picture;
}

// The cast to uchar makes 0xff come out as 255 and not as -1 where char is signed. Nothing checks
// the range, so callers assert the array's size first.
std::vector<int> bytes(const QByteArray& from, int offset, int count) {
    std::vector<int> out;
    for (int i = offset; i < offset + count; ++i) out.push_back(static_cast<uchar>(from[i]));
    return out;
}

TEST_F(StatusNotifierItemTest, RegistersUnderItsOwnNameAndHandsThePicturesInNetworkByteOrder) {
    StandInStatusNotifierWatcher watcher(bus.address(), QStringLiteral("test-watcher"));
    StatusNotifierItem item(QStringLiteral("zent-sysmon"), nullptr, QString::fromStdString(bus.address()));
    const QString service = item.serviceName();
    // Fixes just the prefix with the process id; what follows the last dash is left to the item.
    EXPECT_TRUE(service.startsWith(QStringLiteral("org.kde.StatusNotifierItem-%1-").arg(::getpid()))) << service.toStdString();
    ASSERT_TRUE(zent::test::waitUntil([&] { return item.trayPresent(); }, 20000));
    EXPECT_EQ(watcher.registered, QStringList{service});
    EXPECT_TRUE(host.interface()->isServiceRegistered(service).value());
    // Both subscriptions come before the first setPicture and setToolTip, or their signals could
    // be missed.
    listen(service, "NewIcon");
    listen(service, "NewToolTip");

    EXPECT_EQ(itemProperty(host, service, QStringLiteral("Id")).toString(), QStringLiteral("zent-sysmon"));
    EXPECT_EQ(itemProperty(host, service, QStringLiteral("Category")).toString(), QStringLiteral("ApplicationStatus"));
    EXPECT_EQ(itemProperty(host, service, QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    // Compared as a QVariant, not through toBool(): itemProperty returns an invalid variant for a
    // failed read, which toBool() would turn into the expected false.
    EXPECT_EQ(itemProperty(host, service, QStringLiteral("ItemIsMenu")), QVariant(false));
    EXPECT_EQ(qdbus_cast<QDBusObjectPath>(itemProperty(host, service, QStringLiteral("Menu"))).path(), QStringLiteral("/MenuBar"));

    item.setPicture(testPicture());
    item.setToolTip(QStringLiteral("系统监控:CPU 12%"));
    ASSERT_TRUE(zent::test::waitUntil([&] { return log.heard.size() >= 2; }, 20000));
    EXPECT_EQ(log.heard, (QStringList{QStringLiteral("NewIcon"), QStringLiteral("NewToolTip")}));

    const auto pixmaps =
        qdbus_cast<QList<StatusNotifierPixmap>>(itemProperty(host, service, QStringLiteral("IconPixmap")).value<QDBusArgument>());
    // One picture was set, yet two sizes are expected: the 64 by 64 original and a 22 by 22
    // version made by the item.
    ASSERT_EQ(pixmaps.size(), 2);
    EXPECT_EQ(std::make_pair(pixmaps[0].width, pixmaps[0].height), std::make_pair(64, 64));
    ASSERT_EQ(pixmaps[0].argb.size(), 64 * 64 * 4);
    // A, R, G, B, straight alpha: the second pixel's colour is not darkened by its alpha.
    EXPECT_EQ(bytes(pixmaps[0].argb, 0, 4), (std::vector<int>{0xff, 0x11, 0x22, 0x33}));
    const std::vector<int> half = bytes(pixmaps[0].argb, 4, 4);
    EXPECT_EQ(half[0], 0x80);
    // Channels 1, 2 and 3 should be near 0x40, 0x80 and 0xc0. The margin of 2 allows for rounding
    // when the colour is multiplied by alpha and divided again.
    for (int channel = 1; channel < 4; ++channel) EXPECT_NEAR(half[channel], 0x40 * channel, 2) << channel;
    EXPECT_EQ(std::make_pair(pixmaps[1].width, pixmaps[1].height), std::make_pair(22, 22));
    ASSERT_EQ(pixmaps[1].argb.size(), 22 * 22 * 4);
    // The last pixel, at byte 483 * 4 = 1932 of 1936, lies in the corner opposite the half
    // transparent one, so scaling should leave it the plain fill colour.
    EXPECT_EQ(bytes(pixmaps[1].argb, (22 * 22 - 1) * 4, 4), (std::vector<int>{0xff, 0x11, 0x22, 0x33}));

    const auto toolTip =
        qdbus_cast<StatusNotifierToolTip>(itemProperty(host, service, QStringLiteral("ToolTip")).value<QDBusArgument>());
    EXPECT_EQ(toolTip.title, QStringLiteral("系统监控:CPU 12%"));

    // The same tooltip again tells the tray nothing new; a new picture does.
    item.setToolTip(QStringLiteral("系统监控:CPU 12%"));
    // Set after the tooltip on purpose: a NewToolTip sent for the repeated text would reach the
    // log ahead of this NewIcon. The picture equals the earlier one, and a signal is expected all
    // the same.
    item.setPicture(testPicture());
    ASSERT_TRUE(zent::test::waitUntil([&] { return log.heard.size() >= 3; }, 20000));
    // Leaves a moment for a surplus signal to arrive; mid(2) then skips the two already checked.
    zent::test::spin(20);
    EXPECT_EQ(log.heard.mid(2), QStringList{QStringLiteral("NewIcon")});
}

TEST_F(StatusNotifierItemTest, TheTraysClicksReachTheHandlerAndItsContextMenuCallPopsTheMenu) {
    StandInStatusNotifierWatcher watcher(bus.address(), QStringLiteral("test-watcher"));
    StatusNotifierItem item(QStringLiteral("zent"), nullptr, QString::fromStdString(bus.address()));
    QMenu menu;
    menu.addAction(QStringLiteral("打开面板"));
    item.setContextMenu(&menu);
    std::vector<QSystemTrayIcon::ActivationReason> reasons;
    QObject::connect(&item, &TrayItem::activated, [&](QSystemTrayIcon::ActivationReason reason) { reasons.push_back(reason); });

    const struct {
        const char* method;
        QSystemTrayIcon::ActivationReason reason;
    } cases[] = {{"Activate", QSystemTrayIcon::Trigger},
                 {"SecondaryActivate", QSystemTrayIcon::MiddleClick},
                 {"ContextMenu", QSystemTrayIcon::Context}};
    for (const auto& each : cases) {
        // Emptied each round, so the comparison below demands exactly one activation for each
        // call, and of the right kind.
        reasons.clear();
        const QDBusMessage reply = callItem(host, item.serviceName(), QLatin1String(each.method), {40, 12});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << each.method << " " << reply.errorMessage().toStdString();
        EXPECT_EQ(reasons, std::vector<QSystemTrayIcon::ActivationReason>{each.reason}) << each.method;
    }
    // ContextMenu is the last case, so the menu it opened is still showing here.
    EXPECT_TRUE(menu.isVisible());
    menu.hide();
    EXPECT_EQ(callItem(host, item.serviceName(), QStringLiteral("Scroll"), {120, QStringLiteral("vertical")}).type(),
              QDBusMessage::ReplyMessage);
    // One string where Activate takes two integers: the call has to come back as an error reply.
    EXPECT_EQ(callItem(host, item.serviceName(), QStringLiteral("Activate"), {QStringLiteral("40")}).type(),
              QDBusMessage::ErrorMessage);
}

TEST_F(StatusNotifierItemTest, AWatcherThatRestartsGetsTheItemRegisteredAgain) {
    // The item comes first: there is no watcher to register with yet.
    StatusNotifierItem item(QStringLiteral("zent"), nullptr, QString::fromStdString(bus.address()));
    // Gives the item time to act before the check that it does not claim a tray without a watcher.
    zent::test::spin(20);
    EXPECT_FALSE(item.trayPresent());
    auto watcher = std::make_unique<StandInStatusNotifierWatcher>(bus.address(), QStringLiteral("test-watcher-1"));
    ASSERT_TRUE(zent::test::waitUntil([&] { return watcher->registered.size() == 1 && item.trayPresent(); }, 20000));

    watcher.reset();
    // The loss must be seen before the second watcher starts; otherwise trayPresent() could still
    // be true from the first one, and the last wait would prove less.
    ASSERT_TRUE(zent::test::waitUntil([&] { return !item.trayPresent(); }, 20000));
    auto again = std::make_unique<StandInStatusNotifierWatcher>(bus.address(), QStringLiteral("test-watcher-2"));
    ASSERT_TRUE(zent::test::waitUntil([&] { return again->registered.size() == 1 && item.trayPresent(); }, 20000));
    // The item keeps its service name across the restart, and the new watcher is told exactly
    // once.
    EXPECT_EQ(again->registered, QStringList{item.serviceName()});
}

}  // namespace
}  // namespace zent::shell

#include "StatusNotifierItemTest.moc"
