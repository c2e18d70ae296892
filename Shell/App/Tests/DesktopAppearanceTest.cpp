// The desktop's light or dark wish, asked of a stand-in portal on a bus of the test's own: the
// question never holds up the caller, the answer is applied when it comes, an older portal is
// asked the old way, and later changes are followed.
#include "DesktopAppearance.h"

#include "PrivateBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace zent::shell {
namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "zent-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

template <class F>
bool spinUntil(F condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

// The portal's Settings interface as the test scripts it, served from this very thread: a
// caller that waits for its answer on this thread gets none until it gives up.
class StandInPortal : public QDBusVirtualObject {
public:
    enum class Kind { current, old, silent };
    StandInPortal(Kind kind, std::map<QString, unsigned> values) : kind_(kind), values_(std::move(values)) {}

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        asked.push_back(message.member());
        if (kind_ == Kind::silent) return true;  // taken, never answered
        if (message.member() == "ReadOne" && kind_ == Kind::old) {
            connection.send(message.createErrorReply("org.freedesktop.DBus.Error.UnknownMethod", "no ReadOne"));
            return true;
        }
        QString key = message.arguments().value(1).toString();
        auto value = values_.find(key);
        if (value == values_.end()) {
            connection.send(message.createErrorReply("org.freedesktop.portal.Error.NotFound", "no such key"));
            return true;
        }
        QVariant inner = QVariant::fromValue(QDBusVariant(value->second));
        // Read wraps the value once more than ReadOne.
        if (message.member() == "Read") inner = QVariant::fromValue(QDBusVariant(inner));
        connection.send(message.createReply(inner));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    std::vector<QString> asked;

private:
    Kind kind_;
    std::map<QString, unsigned> values_;
};

class DesktopAppearanceTest : public ::testing::Test {
protected:
    void SetUp() override { app(); }

    // The portal on a connection of its own, the appearance on another, both of this thread.
    void servePortal(StandInPortal& portal) {
        QDBusConnection connection = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "portal");
        ASSERT_TRUE(connection.registerService("org.freedesktop.portal.Desktop"));
        ASSERT_TRUE(connection.registerVirtualObject("/org/freedesktop/portal/desktop", &portal));
    }
    QDBusConnection shellSide() const { return QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "shell"); }
    void TearDown() override {
        QDBusConnection::disconnectFromBus("portal");
        QDBusConnection::disconnectFromBus("shell");
    }

    PrivateBus bus;
};

TEST_F(DesktopAppearanceTest, TheAnswerComesLaterAndIsAppliedThen) {
    StandInPortal portal(StandInPortal::Kind::current, {{"color-scheme", 1}, {"reduced-motion", 1}});
    servePortal(portal);
    int changes = 0;
    DesktopAppearance appearance(shellSide(), [&] { ++changes; });
    // Nothing was waited for: the questions are still on their way.
    EXPECT_TRUE(portal.asked.empty());
    EXPECT_FALSE(appearance.wishes().dark);
    ASSERT_TRUE(spinUntil([&] { return appearance.wishes().dark && appearance.wishes().reduceMotion; }, 5000));
    EXPECT_EQ(appearance.wishes().dark, std::optional<bool>(true));
    EXPECT_EQ(appearance.wishes().reduceMotion, std::optional<bool>(true));
    EXPECT_GE(changes, 1);
}

TEST_F(DesktopAppearanceTest, AnOlderPortalIsAskedWithReadAndItsDoubleWrappingIsUndone) {
    StandInPortal portal(StandInPortal::Kind::old, {{"color-scheme", 2}});
    servePortal(portal);
    DesktopAppearance appearance(shellSide(), {});
    ASSERT_TRUE(spinUntil([&] { return appearance.wishes().dark.has_value(); }, 5000));
    EXPECT_EQ(appearance.wishes().dark, std::optional<bool>(false));
    EXPECT_FALSE(appearance.wishes().reduceMotion) << "a key the portal lacks is no wish";
}

TEST_F(DesktopAppearanceTest, APortalThatNeverAnswersOrNoPortalLeavesNoWishAndNoWait) {
    StandInPortal portal(StandInPortal::Kind::silent, {{"color-scheme", 1}});
    servePortal(portal);
    int changes = 0;
    DesktopAppearance silent(shellSide(), [&] { ++changes; });
    ASSERT_TRUE(spinUntil([&] { return portal.asked.size() >= 2; }, 5000));
    EXPECT_FALSE(silent.wishes().dark);

    QDBusConnection::disconnectFromBus("portal");
    DesktopAppearance nobody(QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "lonely"), [&] { ++changes; });
    spinUntil([] { return false; }, 200);
    EXPECT_FALSE(nobody.wishes().dark);
    EXPECT_EQ(changes, 0);
    QDBusConnection::disconnectFromBus("lonely");
}

TEST_F(DesktopAppearanceTest, ALaterChangeOfTheDesktopIsFollowed) {
    StandInPortal portal(StandInPortal::Kind::current, {{"color-scheme", 2}});
    servePortal(portal);
    int changes = 0;
    DesktopAppearance appearance(shellSide(), [&] { ++changes; });
    ASSERT_TRUE(spinUntil([&] { return appearance.wishes().dark == std::optional<bool>(false); }, 5000));
    QDBusMessage changed = QDBusMessage::createSignal("/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings",
                                                      "SettingChanged");
    changed << QString("org.freedesktop.appearance") << QString("color-scheme") << QVariant::fromValue(QDBusVariant(1u));
    QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "portal").send(changed);
    ASSERT_TRUE(spinUntil([&] { return appearance.wishes().dark == std::optional<bool>(true); }, 5000));
    EXPECT_EQ(changes, 2);
}

}  // namespace
}  // namespace zent::shell
