// The watch behind the tray picture: a power-supply uevent makes it look at once, the fallback
// only when the kernel stays quiet. A datagram socket pair stands in for the kernel's socket.
#include "battery/Core/BatteryTray.h"
#include "battery/Core/PowerSupply.h"
#include "battery/Core/SupplyWatch.h"

#include "SupplyTree.h"

#include "ZentTesting/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

namespace battery {
namespace {

using namespace std::chrono_literals;
using std::string_literals::operator""s;
using zent::testing::waitUntil;

// The kernel's end and the watch's end of a stand-in uevent socket.
struct FakeKernel {
    // Both ends start at -1. The constructor either fills both or throws, so a FakeKernel that
    // exists has two open ends.
    int kernel = -1;
    int watch = -1;
    FakeKernel() {
        int ends[2];
        // A datagram socket keeps message boundaries, so one send arrives as one whole uevent, as
        // it would from the kernel. Non-blocking ends keep a send from stalling the test.
        if (::socketpair(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, ends) != 0) throw std::runtime_error("socketpair");
        kernel = ends[0];
        watch = ends[1];
    }
    // Only the kernel's end is closed here. The hang-up test destroys this object early to close
    // that end while a watch still holds the other.
    ~FakeKernel() { ::close(kernel); }
    // ASSERT_EQ needs a function returning void, and on a failure it leaves only this function, so
    // the calling test runs on.
    void send(const std::string& message) const { ASSERT_EQ(::send(kernel, message.data(), message.size(), 0), static_cast<ssize_t>(message.size())); }
};

// The s suffix keeps the whole literal, embedded NULs included; built from a plain char pointer,
// the string would end after the first field.
const std::string batteryChange =
    "change@/devices/LNXSYSTM:00/PNP0C0A:00/power_supply/BAT0\0ACTION=change\0"
    "DEVPATH=/devices/LNXSYSTM:00/PNP0C0A:00/power_supply/BAT0\0SUBSYSTEM=power_supply\0"
    "POWER_SUPPLY_NAME=BAT0\0POWER_SUPPLY_CAPACITY=79\0SEQNUM=4242\0"s;

// The subsystem must match as a whole field: a longer value such as power_supply_extra fails, and
// so does the word in a path or in DRIVER. The field also counts with no header before it and no
// NUL after it, and an empty message is no event.
TEST(SupplyEvents, OnlyThePowerSupplySubsystemCounts) {
    struct Case {
        std::string message;
        bool supply;
    } cases[] = {
        {batteryChange, true},
        {"add@/devices/platform/USB0\0ACTION=add\0SUBSYSTEM=power_supply\0"s, true},
        {"change@/devices/virtual/net/wlan0\0ACTION=change\0SUBSYSTEM=net\0"s, false},
        // The name in the path or in a value is not the subsystem.
        {"change@/power_supply/x\0ACTION=change\0SUBSYSTEM=usb\0DRIVER=power_supply\0"s, false},
        {"change@/x\0SUBSYSTEM=power_supply_extra\0"s, false},
        {"SUBSYSTEM=power_supply"s, true},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(isPowerSupplyEvent(c.message), c.supply) << c.message.substr(0, 40);
}

// The fallback is set to an hour, so a look within the wait can't come from it. The keys are
// compared as a whole list, so an extra push, such as one for the starting 80, fails the test as
// well as a missing one.
TEST(SupplyWatch, AUeventMakesTheTrayPictureFollowWithoutWaitingForTheFallback) {
    testing::SupplyTree tree;
    tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "80"}});
    std::mutex mutex;
    std::vector<std::string> keys;
    BatteryTray tray([&](const std::string&, const std::string& key) {
        std::lock_guard guard(mutex);
        keys.push_back(key);
    });
    // Returns a copy made under the lock, so the comparison doesn't race with a push from the
    // loop.
    auto pushed = [&] {
        std::lock_guard guard(mutex);
        return keys;
    };
    FakeKernel kernel;
    zent::EventLoop loop;
    // Declared last, so it is destroyed before the loop, the tray and the tree that its callback
    // uses.
    SupplyWatch watch(loop, kernel.watch, 1h, [&] { tray.show(internalBattery(tree.root())); });

    // The tree changes before the event goes out, because the look reads the files at that moment.
    tree.set("BAT0", "capacity", "79");
    kernel.send(batteryChange);
    EXPECT_TRUE(waitUntil([&] { return pushed() == std::vector<std::string>{"79:false"}; }));

    // Another subsystem's event, then a supply's: one look, at the second.
    tree.set("BAT0", "status", "Charging");
    kernel.send("change@/devices/virtual/net/wlan0\0ACTION=change\0SUBSYSTEM=net\0"s);
    kernel.send(batteryChange);
    EXPECT_TRUE(waitUntil([&] { return pushed() == std::vector<std::string>{"79:false", "79:true"}; }));
}

TEST(SupplyWatch, TheFallbackLooksWhenNoEventComesAndAWakeLooksAtOnce) {
    std::atomic<int> looks{0};
    zent::EventLoop loop;
    {
        // With -1 there is no event source, so the looks come from the 20 ms fallback alone.
        // Waiting for two shows that it repeats, and >= allows for a further look between checks.
        SupplyWatch quiet(loop, -1, 20ms, [&] { ++looks; });
        EXPECT_TRUE(waitUntil([&] { return looks >= 2; }));
    }
    // Reset only after the block has ended the quiet watch, since a look counted from it would
    // spoil the exact 1 expected below.
    looks = 0;
    SupplyWatch watch(loop, -1, 1h, [&] { ++looks; });
    watch.lookNow();
    EXPECT_TRUE(waitUntil([&] { return looks == 1; }));
}

TEST(SupplyWatch, ASourceThatHangsUpLeavesTheFallbackRunning) {
    std::atomic<int> looks{0};
    // Held by pointer so that the kernel's end can be closed in mid-test, while the watch is still
    // running.
    auto kernel = std::make_unique<FakeKernel>();
    zent::EventLoop loop;
    SupplyWatch watch(loop, kernel->watch, 50ms, [&] { ++looks; });
    kernel.reset();
    // Two looks are needed, as a single one wouldn't show that the timer keeps repeating after the
    // hang-up.
    EXPECT_TRUE(waitUntil([&] { return looks >= 2; }));
}

}  // namespace
}  // namespace battery
