// A tray item's menu as a tray on D-Bus reads it (com.canonical.dbusmenu on a private bus): the
// layout names the menu's actions as the tray draws them, "clicked" triggers the action named,
// and a menu filled anew before it shows reaches the tray as a new layout with new ids.
#include "DBusMenuTypes.h"
#include "StatusNotifierItem.h"

#include "PrivateBus.h"
#include "StandInStatusNotifierWatcher.h"

#include <QActionGroup>
#include <QDBusVariant>
#include <QMenu>

#include <gtest/gtest.h>

namespace zent::shell {

// Receives LayoutUpdated over D-Bus and keeps each revision in the order heard, so a test can tell
// both the latest one and how many signals came. It is a QObject with a slot because
// QDBusConnection::connect finds its receiver's method by the SLOT string.
class LayoutLog : public QObject {
    Q_OBJECT
public:
    std::vector<uint> revisions;
public slots:
    // QtDBus delivers a signal only to a slot whose parameters fit its arguments, so the unused
    // int has to stay.
    void layoutUpdated(uint revision, int) { revisions.push_back(revision); }
};

namespace {

// The test plays the tray: `host` is a connection of its own to the bus on which `item` exports
// the menu, so layouts and clicks cross D-Bus rather than being direct calls.
class DBusMenuExporterTest : public ::testing::Test {
protected:
    DBusMenuExporterTest() {
        host = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), QStringLiteral("test-host"));
        registerDBusMenuTypes();
    }
    // connectToBus returns the existing connection when a name is already in use. Without this,
    // the next test's "test-host" would still be tied to this test's bus.
    ~DBusMenuExporterTest() override { QDBusConnection::disconnectFromBus(QStringLiteral("test-host")); }

    QDBusMessage callMenu(const QString& member, const QVariantList& args, const QString& interface = QStringLiteral("com.canonical.dbusmenu")) {
        QDBusMessage call = QDBusMessage::createMethodCall(item.serviceName(), QStringLiteral("/MenuBar"), interface, member);
        call.setArguments(args);
        return callAndWait(host, call);
    }
    // The layout under `id`, `depth` levels down (-1: all), with every property.
    std::pair<uint, DBusMenuLayoutItem> layout(int id = 0, int depth = -1) {
        const QDBusMessage reply = callMenu(QStringLiteral("GetLayout"), {id, depth, QStringList()});
        EXPECT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        // An error reply gives revision 0 and an item without children, so callers check the
        // number of children before indexing.
        if (reply.arguments().size() != 2) return {};
        return {reply.arguments()[0].toUInt(), qdbus_cast<DBusMenuLayoutItem>(reply.arguments()[1].value<QDBusArgument>())};
    }
    QDBusMessage click(int id) {
        // The D-Bus types matter: the data has to travel as a variant and the timestamp as
        // unsigned, hence QDBusVariant and 0u.
        return callMenu(QStringLiteral("Event"), {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    }

    // Made first: the menu is a widget.
    QApplication& application = zent::test::app();
    // Declared before `item`, which needs its address; members are destroyed in reverse, so the
    // bus also outlives the item.
    PrivateBus bus;
    // Only a placeholder, as QDBusConnection has no default constructor; the fixture's constructor
    // assigns the real connection.
    QDBusConnection host{QStringLiteral("")};
    StatusNotifierItem item{QStringLiteral("zent"), nullptr, QString::fromStdString(bus.address())};
    QMenu menu;
};

TEST_F(DBusMenuExporterTest, TheLayoutNamesTheActionsAndClickedTriggersTheOneNamed) {
    std::vector<std::string> triggered;
    auto add = [&](QMenu* to, const QString& text) {
        // The text is recorded as given to the menu, tab and shortcut included, so `triggered`
        // tells which action ran independently of the label the tray sees.
        QAction* action = to->addAction(text);
        QObject::connect(action, &QAction::triggered, [&triggered, text] { triggered.push_back(text.toStdString()); });
        return action;
    };
    add(&menu, QStringLiteral("打开面板"));
    menu.addSeparator();
    // QMenu shows what follows the tab as the shortcut. The tray gets the two apart: the label
    // without the tab, and the keys as a list, with Ctrl spelled Control.
    add(&menu, QStringLiteral("剪贴板历史\tCtrl+Shift+V"));
    // Qt writes a literal ampersand as && and marks a mnemonic with &; dbusmenu marks it with _
    // and doubles a literal underscore. So A&&B_c&d has to arrive as A&B__c_d.
    add(&menu, QStringLiteral("A&&B_c&d"))->setEnabled(false);
    QAction* mute = add(&menu, QStringLiteral("静音"));
    mute->setCheckable(true);
    mute->setChecked(true);
    QMenu* more = menu.addMenu(QStringLiteral("更多"));
    add(more, QStringLiteral("关于"));
    item.setContextMenu(&menu);

    const auto [revision, root] = layout();
    EXPECT_EQ(root.id, 0);
    EXPECT_EQ(root.properties.value(QStringLiteral("children-display")).toString(), QStringLiteral("submenu"));
    ASSERT_EQ(root.children.size(), 6);
    const auto& items = root.children;
    // Comparing the whole map also proves that nothing else is sent: an ordinary enabled action
    // carries its label alone.
    EXPECT_EQ(items[0].properties, (QVariantMap{{QStringLiteral("label"), QStringLiteral("打开面板")}}));
    EXPECT_EQ(items[1].properties, (QVariantMap{{QStringLiteral("type"), QStringLiteral("separator")}}));
    EXPECT_EQ(items[2].properties.value(QStringLiteral("label")).toString(), QStringLiteral("剪贴板历史"));
    // The outer list holds key presses, the inner one the keys held together in one press.
    EXPECT_EQ(qdbus_cast<QList<QStringList>>(items[2].properties.value(QStringLiteral("shortcut")).value<QDBusArgument>()),
              (QList<QStringList>{{QStringLiteral("Control"), QStringLiteral("Shift"), QStringLiteral("V")}}));
    EXPECT_EQ(items[3].properties.value(QStringLiteral("label")).toString(), QStringLiteral("A&B__c_d"));
    EXPECT_EQ(items[3].properties.value(QStringLiteral("enabled")), QVariant(false));
    EXPECT_EQ(items[4].properties.value(QStringLiteral("toggle-type")).toString(), QStringLiteral("checkmark"));
    EXPECT_EQ(items[4].properties.value(QStringLiteral("toggle-state")).toInt(), 1);
    EXPECT_EQ(items[5].properties.value(QStringLiteral("children-display")).toString(), QStringLiteral("submenu"));
    ASSERT_EQ(items[5].children.size(), 1);
    EXPECT_EQ(items[5].children[0].properties.value(QStringLiteral("label")).toString(), QStringLiteral("关于"));
    std::set<int> ids;
    for (const auto& each : items) ids.insert(each.id);
    EXPECT_EQ(ids.size(), 6u);
    EXPECT_FALSE(ids.count(0));

    // A submenu's own layout, one level down, and the properties asked for only.
    EXPECT_EQ(layout(items[5].id, 1).second.children.size(), 1);
    // Depth 0 stops at the item itself, so the root comes back without its six children.
    EXPECT_TRUE(layout(0, 0).second.children.isEmpty());
    const QDBusMessage asked = callMenu(QStringLiteral("GetGroupProperties"),
                                        {QVariant::fromValue(QList<int>{items[0].id, items[4].id}), QStringList{QStringLiteral("label")}});
    const auto properties = qdbus_cast<QList<DBusMenuItemProperties>>(asked.arguments().value(0).value<QDBusArgument>());
    ASSERT_EQ(properties.size(), 2);
    // This is the checkable item, which also has toggle properties; they must be absent since only
    // the label was asked for.
    EXPECT_EQ(properties[1].properties, (QVariantMap{{QStringLiteral("label"), QStringLiteral("静音")}}));

    ASSERT_EQ(click(items[2].id).type(), QDBusMessage::ReplyMessage);
    ASSERT_EQ(click(items[5].children[0].id).type(), QDBusMessage::ReplyMessage);
    // A disabled action does nothing; a separator and a submenu are no actions to trigger.
    click(items[3].id);
    click(items[1].id);
    click(items[5].id);
    ASSERT_TRUE(zent::test::waitUntil([&] { return triggered.size() >= 2; }, 20000));
    // Gives a wrongly triggered action time to show up; the wait above ends at the second entry
    // and would miss a third.
    zent::test::spin(20);
    EXPECT_EQ(triggered, (std::vector<std::string>{"剪贴板历史\tCtrl+Shift+V", "关于"}));

    // Events in a group: each known one is handled, the unknown ids are named back.
    triggered.clear();
    const QList<DBusMenuEvent> events{{items[0].id, QStringLiteral("clicked"), QDBusVariant(0), 0},
                                      {9999, QStringLiteral("clicked"), QDBusVariant(0), 0}};
    const QDBusMessage group = callMenu(QStringLiteral("EventGroup"), {QVariant::fromValue(events)});
    EXPECT_EQ(qdbus_cast<QList<int>>(group.arguments().value(0)), QList<int>{9999});
    ASSERT_TRUE(zent::test::waitUntil([&] { return !triggered.empty(); }, 20000));
    EXPECT_EQ(triggered, std::vector<std::string>{"打开面板"});

    // A single event for an unknown id is an error, unlike in a group, where the id is listed in
    // the reply.
    EXPECT_EQ(click(9999).type(), QDBusMessage::ErrorMessage);
    EXPECT_EQ(callMenu(QStringLiteral("GetLayout"), {9999, -1, QStringList()}).type(), QDBusMessage::ErrorMessage);
    const QDBusMessage version = callMenu(QStringLiteral("Get"), {QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Version")},
                                          QStringLiteral("org.freedesktop.DBus.Properties"));
    EXPECT_EQ(version.arguments().value(0).value<QDBusVariant>().variant(), QVariant(3u));
}

TEST_F(DBusMenuExporterTest, AMenuFilledAnewBeforeItShowsReachesTheTrayAsANewLayout) {
    int fills = 0;
    std::vector<std::string> triggered;
    // As the shell's menu does: filled anew each time it is about to show.
    auto fill = [&] {
        // Clearing deletes the actions the menu owns, so every fill makes new ones even where the
        // text is the same, as with the second entry.
        menu.clear();
        const QString label = QStringLiteral("第 %1 次").arg(++fills);
        menu.addAction(label, [&triggered, label] { triggered.push_back(label.toStdString()); });
        menu.addAction(QStringLiteral("退出"));
    };
    // Filled once before the signal is connected, so the first layout shows fill 1 and AboutToShow
    // brings the count to exactly 2.
    fill();
    QObject::connect(&menu, &QMenu::aboutToShow, fill);
    item.setContextMenu(&menu);
    LayoutLog log;
    ASSERT_TRUE(host.connect(item.serviceName(), QStringLiteral("/MenuBar"), QStringLiteral("com.canonical.dbusmenu"),
                             QStringLiteral("LayoutUpdated"), &log, SLOT(layoutUpdated(uint, int))));
    const auto [before, old] = layout();
    ASSERT_EQ(old.children.size(), 2);

    const QDBusMessage shown = callMenu(QStringLiteral("AboutToShow"), {0});
    // True tells the tray that the layout it holds is out of date and has to be fetched again.
    EXPECT_EQ(shown.arguments().value(0), QVariant(true));
    EXPECT_EQ(fills, 2);
    ASSERT_TRUE(zent::test::waitUntil([&] { return !log.revisions.empty(); }, 20000));
    const auto [after, fresh] = layout();
    EXPECT_GT(after, before);
    EXPECT_EQ(log.revisions.back(), after);
    ASSERT_EQ(fresh.children.size(), 2);
    EXPECT_EQ(fresh.children[0].properties.value(QStringLiteral("label")).toString(), QStringLiteral("第 2 次"));
    // The removed actions' ids are gone with them, not handed to the new actions.
    EXPECT_NE(fresh.children[0].id, old.children[0].id);
    // A tray still showing the old layout may click an old id; that must fail rather than trigger
    // whichever action now stands in its place.
    EXPECT_EQ(click(old.children[0].id).type(), QDBusMessage::ErrorMessage);
    ASSERT_EQ(click(fresh.children[0].id).type(), QDBusMessage::ReplyMessage);
    ASSERT_TRUE(zent::test::waitUntil([&] { return !triggered.empty(); }, 20000));
    EXPECT_EQ(triggered, std::vector<std::string>{"第 2 次"});

    // A menu that stays as it is needs no new layout.
    QObject::disconnect(&menu, &QMenu::aboutToShow, nullptr, nullptr);
    // With the refill disconnected, AboutToShow leaves the menu unchanged and so answers false.
    EXPECT_EQ(callMenu(QStringLiteral("AboutToShow"), {0}).arguments().value(0), QVariant(false));
    // Actions added at once are one new layout.
    const std::size_t heard = log.revisions.size();
    // Both actions are added before events are processed again, so they must share one
    // LayoutUpdated. The spin below leaves room for a second signal, which would make the count
    // heard + 2.
    menu.addAction(QStringLiteral("一"));
    menu.addAction(QStringLiteral("二"));
    ASSERT_TRUE(zent::test::waitUntil([&] { return log.revisions.size() > heard; }, 20000));
    zent::test::spin(20);
    EXPECT_EQ(log.revisions.size(), heard + 1);
    EXPECT_EQ(layout().second.children.size(), 4);
}

}  // namespace
}  // namespace zent::shell

#include "DBusMenuExporterTest.moc"
