// The resume signal as logind sends it, on a bus of the test's own standing in for the system
// bus: one wake for the end of a sleep, none for its start, none from another sender.
#include "WakeWatcher.h"

#include "PrivateSystemBus.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <vector>

namespace zent::shell {
namespace {

using namespace std::chrono_literals;

QDBusMessage prepareForSleep(bool going) {
    QDBusMessage signal =
        QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
    signal << going;
    return signal;
}

// Runs the event loop for a while, or until the condition holds.
template <class F>
bool spinUntil(F condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return condition();
}

TEST(WakeWatcherTest, LogindsResumeSignalWakesTheModulesOnce) {
    PrivateSystemBus bus;
    QDBusConnection logind = bus.client("logind");
    QDBusConnection stranger = bus.client("stranger");
    ASSERT_TRUE(logind.isConnected() && stranger.isConnected());
    ASSERT_TRUE(logind.registerService("org.freedesktop.login1"));

    std::vector<std::string> wakes;
    WakeWatcher watcher([&](const char* why) { wakes.push_back(why); });
    spinUntil([] { return false; }, 200);  // the watcher's match rule reaches the bus

    stranger.send(prepareForSleep(false));
    logind.send(prepareForSleep(true));
    spinUntil([&] { return !wakes.empty(); }, 500);
    EXPECT_TRUE(wakes.empty());

    logind.send(prepareForSleep(false));
    EXPECT_TRUE(spinUntil([&] { return !wakes.empty(); }, 5000));
    EXPECT_EQ(wakes, std::vector<std::string>{"resumed"});
    // The kernel tells of clock sets and resumes here: the shell never wakes to look itself.
    EXPECT_FALSE(watcher.polls());
}

}  // namespace
}  // namespace zent::shell
