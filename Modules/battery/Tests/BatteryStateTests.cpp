/*
 * Runs BatteryState against a temporary supply tree, scripted shell readers and a clock moved by
 * hand, so offline windows are tested to the millisecond without waiting. A scan replaces the list
 * of present peripherals. A snapshot then merges that list with peripherals seen by earlier
 * snapshots, drops those past the window and reads the internal battery. The tests therefore
 * depend on the order of scan, snapshot and clock step.
 */
#include "battery/Core/BatteryState.h"

#include "SupplyTree.h"

#include "ZentProto/RPC.h"

#include <gtest/gtest.h>

#include <limits>

#include <map>

namespace battery {
namespace {

using testing::SupplyTree;
using zent::JSONValue;

// The clock counts milliseconds, while BatteryState takes its window in minutes.
constexpr std::int64_t minute = 60000;

// Builds a reader's reply with the real encoder, so each entry carries the keys that decoding
// requires.
JSONValue peripherals(std::initializer_list<Peripheral> list) {
    return zent::encode(std::vector<Peripheral>(list));
}

// The shell's two readers: a reply, or an error when the method has none.
struct FakeReaders {
    // Looked up at each call, so a test can change the replies between two scans.
    std::map<std::string, JSONValue> replies;
    std::vector<std::string> asked;

    // The returned function keeps a pointer to this object, which must outlive the BatteryState
    // and stay where it is. The method is recorded before the lookup, so calls that fail are
    // listed in asked too.
    BatteryState::ShellReader reader() {
        return [this](const std::string& method) {
            asked.push_back(method);
            auto it = replies.find(method);
            if (it == replies.end()) throw zent::RPCError(-32003, method + " 调用超时");
            return it->second;
        };
    }
};

// Keeps the snapshot's order, so comparing the result checks sorting as well as the online flag.
std::vector<std::string> names(const BatterySnapshot& snapshot) {
    std::vector<std::string> out;
    for (const Peripheral& p : snapshot.peripherals) out.push_back(p.name + (p.online ? "" : " (offline)"));
    return out;
}

// A number without a fraction counts as an integer, so 5.0 gives 5, while 5.5 and the string "5"
// fall back to 10. Negative values pass through unclamped; what they mean is settled when a
// snapshot applies the window.
TEST(OfflineMinutes, ReadsAnIntegerElseTen) {
    struct Case {
        const char* settings;
        std::int64_t expected;
    } cases[] = {
        {R"({})", 10},
        {R"({"moduleSettings": {"battery": {}}})", 10},
        {R"({"moduleSettings": {"battery": {"offlineMin": 5.0}}})", 5},
        {R"({"moduleSettings": {"battery": {"offlineMin": 5.5}}})", 10},
        {R"({"moduleSettings": {"battery": {"offlineMin": "5"}}})", 10},
        {R"({"moduleSettings": {"battery": {"offlineMin": -4}}})", -4},
        {R"({"moduleSettings": {"battery": {"offlineMin": 30}}})", 30},
    };
    for (const Case& c : cases) EXPECT_EQ(offlineMinutes(JSONValue::parse(c.settings)), c.expected) << c.settings;
}

// Names are compared without regard to case and the first source wins. "Magic Keyboard" at 81 from
// the supply tree shuts out both "magic keyboard" at 10 and the reader's "MAGIC KEYBOARD" at 5;
// AirPods at 60 from the first reader shuts out "airpods" at 1 from the second.
TEST(ScanPeripherals, TheMachineWinsThenEachShellReaderAddsOnlyNewNames) {
    SupplyTree tree;
    tree.supply("hid-a-battery", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "81"}, {"model_name", "Magic Keyboard"}});
    tree.supply("hid-b-battery", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "10"}, {"model_name", "magic keyboard"}});
    FakeReaders shell;
    shell.replies["host.ble.batteries"] = peripherals({{"MAGIC KEYBOARD", 5, "keyboard", true},
                                                      {"AirPods", 60, "headphones", false},
                                                      {"Pencil", 90, "Stylus", true}});
    shell.replies["host.hid.logitechBatteries"] = peripherals({{"airpods", 1, "headphones", true}, {"MX Master 3", 70, "mouse", true}});
    zent::ManualClock clock(1'000'000);
    BatteryState state(tree.root(), clock, shell.reader(), 10);
    state.scanPeripherals();
    EXPECT_EQ(shell.asked, (std::vector<std::string>{"host.ble.batteries", "host.hid.logitechBatteries"}));

    BatterySnapshot snap = state.snapshot();
    // The order is by bytes, so "MX" comes before "Ma": a capital X sorts ahead of a small a.
    std::vector<Peripheral> expected = {
        {"AirPods", 60, "headphones", true},  // listed by the latest scan: online, whatever the reader said
        {"MX Master 3", 70, "mouse", true},
        {"Magic Keyboard", 81, "keyboard", true},
        {"Pencil", 90, "Stylus", true},  // a kind word of the shell's own passes unchanged
    };
    EXPECT_EQ(snap.peripherals, expected);
    EXPECT_FALSE(snap.internal);
}

TEST(ScanPeripherals, AFailingOrMalformedReaderAddsNothingAndTheOtherStillCounts) {
    SupplyTree tree;
    FakeReaders shell;
    // The second entry lacks "online", and that rejects the whole reply: Lift is well formed but
    // is not listed either. The other reader has no reply here and throws, which the scan must
    // survive.
    JSONValue incomplete = JSONValue::parse(R"([{"name": "Lift", "percent": 40, "kind": "mouse", "online": true},
                                                {"name": "K380", "percent": 40, "kind": "keyboard"}])");
    shell.replies["host.hid.logitechBatteries"] = incomplete;
    zent::ManualClock clock;
    BatteryState state(tree.root(), clock, shell.reader(), 10);
    state.scanPeripherals();
    EXPECT_TRUE(state.snapshot().peripherals.empty());

    // Valid JSON of the wrong shape is treated like a failed call, and the second reader is still
    // asked.
    shell.replies["host.ble.batteries"] = JSONValue::object({{"not", "an array"}});
    shell.replies["host.hid.logitechBatteries"] = peripherals({{"Lift", 40, "mouse", true}});
    state.scanPeripherals();
    EXPECT_EQ(names(state.snapshot()), (std::vector<std::string>{"Lift"}));
}

TEST(Snapshot, KeepsUnseenPeripheralsForTheOfflineWindowWithTheirLastCharge) {
    SupplyTree tree;
    FakeReaders shell;
    shell.replies["host.ble.batteries"] = peripherals({{"Mouse", 50, "mouse", true}, {"keyboard", 70, "keyboard", true}});
    zent::ManualClock clock(10 * minute);
    BatteryState state(tree.root(), clock, shell.reader(), 10);
    state.scanPeripherals();
    // This snapshot is needed for more than its check: it records both devices as seen at minute
    // 10, and the window is measured from there.
    ASSERT_EQ(names(state.snapshot()), (std::vector<std::string>{"Mouse", "keyboard"}));  // Z before a

    shell.replies["host.ble.batteries"] = peripherals({{"keyboard", 69, "keyboard", true}, {"Alpha", 5, "device", true}});
    state.scanPeripherals();
    // At minute 20 the mouse was last seen exactly 10 minutes ago. The edge belongs to the window,
    // so it stays, offline and with its last charge of 50. Online devices come first, which puts
    // "keyboard" ahead of "Mouse".
    clock.advance(10 * minute);
    BatterySnapshot atWindow = state.snapshot();
    EXPECT_EQ(names(atWindow), (std::vector<std::string>{"Alpha", "keyboard", "Mouse (offline)"}));
    EXPECT_EQ(atWindow.peripherals[2], (Peripheral{"Mouse", 50, "mouse", false}));

    shell.replies["host.ble.batteries"] = peripherals({{"keyboard", 68, "keyboard", true}});
    state.scanPeripherals();
    // One millisecond more takes the mouse past its window. Alpha was recorded by the snapshot at
    // minute 20, so it is only 1 ms old and stays as offline.
    clock.advance(1);
    EXPECT_EQ(names(state.snapshot()), (std::vector<std::string>{"keyboard", "Alpha (offline)"}));
}

TEST(Snapshot, AHugeWindowKeepsOfflineDevicesInsteadOfOverflowing) {
    SupplyTree tree;
    FakeReaders shell;
    shell.replies["host.ble.batteries"] = peripherals({{"Mouse", 50, "mouse", true}});
    zent::ManualClock clock(10 * minute);
    // Turned into milliseconds, this window would be about 60 times the largest 64-bit value, so a
    // plain multiplication by 60000 would overflow.
    BatteryState state(tree.root(), clock, shell.reader(), std::numeric_limits<std::int64_t>::max() / 1000);
    state.scanPeripherals();
    // Records the sighting; without it the mouse would have no history to be kept by.
    state.snapshot();
    shell.replies["host.ble.batteries"] = peripherals({});
    state.scanPeripherals();
    clock.advance(60 * minute);
    EXPECT_EQ(names(state.snapshot()), (std::vector<std::string>{"Mouse (offline)"}));
}

TEST(Snapshot, AZeroOrNegativeWindowDropsWhatLeftTheLatestScan) {
    for (std::int64_t window : {0, -5}) {
        SupplyTree tree;
        FakeReaders shell;
        shell.replies["host.ble.batteries"] = peripherals({{"Mouse", 50, "mouse", true}});
        zent::ManualClock clock(minute);
        BatteryState state(tree.root(), clock, shell.reader(), 10);
        // Replaces the 10 given to the constructor, so the new window must apply to later
        // snapshots.
        state.setOfflineMinutes(window);
        state.scanPeripherals();
        EXPECT_EQ(names(state.snapshot()), (std::vector<std::string>{"Mouse"}));
        // With no replies both readers throw, yet the scan still replaces the old list, so the
        // mouse counts as gone.
        shell.replies.clear();
        state.scanPeripherals();
        // The edge of a window is inside it, so with a window of 0 the device needs an age of at
        // least 1 ms to drop out.
        clock.advance(1);
        EXPECT_TRUE(state.snapshot().peripherals.empty()) << window;
    }
}

// A scan does not refresh the time last seen. The only sighting is from time 0, so when the mouse
// leaves the list at minute 60 its age is 60 minutes against a window of 10, and it vanishes
// without ever showing as offline.
TEST(Snapshot, OnlySnapshotsRecordSightingsSoAPeripheralUnseenSinceCanExpireAtOnce) {
    SupplyTree tree;
    FakeReaders shell;
    shell.replies["host.ble.batteries"] = peripherals({{"Mouse", 50, "mouse", true}});
    zent::ManualClock clock(0);
    BatteryState state(tree.root(), clock, shell.reader(), 10);
    state.scanPeripherals();
    state.snapshot();
    // An hour without snapshots, the mouse in the scanned list all along until it left just now.
    clock.advance(60 * minute);
    shell.replies.clear();
    state.scanPeripherals();
    EXPECT_TRUE(state.snapshot().peripherals.empty());
}

// No scan runs here: each snapshot reads the supply tree itself, so a battery added between two
// snapshots appears in the next.
TEST(Snapshot, CarriesTheInternalBatteryReadAfresh) {
    SupplyTree tree;
    FakeReaders shell;
    zent::ManualClock clock;
    BatteryState state(tree.root(), clock, shell.reader(), 10);
    EXPECT_FALSE(state.snapshot().internal);
    tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "87"}});
    ASSERT_TRUE(state.snapshot().internal);
    EXPECT_EQ(state.snapshot().internal->percent, 87);
}

}  // namespace
}  // namespace battery
