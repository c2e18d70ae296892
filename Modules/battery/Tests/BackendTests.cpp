// The backend program driven through the test host, as the shell drives it.
#include "battery/Shared/BatteryTypes.h"

#include "SupplyTree.h"

#include "ShellTestHost/FakeShell.h"
#include "ZentBase/Base64.h"
#include "ZentTesting/ProcessThreads.h"
#include "ZentTesting/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>

namespace battery {
namespace {

using namespace std::chrono_literals;
using testing::SupplyTree;
using zent::JSONValue;
using zent::shell::FakeShell;

std::unique_ptr<FakeShell> launch(const SupplyTree& tree, std::map<std::string, FakeShell::Script> scripts,
                                  JSONValue settings = JSONValue(zent::JSONObject())) {
    FakeShell::Options options;
    options.executable = std::filesystem::path(ZENT_BIN_DIR) / "zent-mod-battery";
    options.dataDir = tree.root();
    options.settings = std::move(settings);
    options.environment = {{"ZENT_SYSTEM_ROOT", tree.root().string()}};
    options.scripts = std::move(scripts);
    return std::make_unique<FakeShell>(std::move(options));
}

FakeShell::Script answer(const char* json) {
    return [reply = JSONValue::parse(json)](const JSONValue&) { return std::optional(reply); };
}

TEST(BatteryBackend, ScansOnceAtStartAnnouncesItAndAnswersSnapshots) {
    SupplyTree tree;
    tree.supply("AC", {{"type", "Mains"}, {"online", "0"}});
    tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "87"}});
    tree.supply("hid-a-battery",
                {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "64"}, {"model_name", "Magic Mouse"}});
    auto shell =
        launch(tree, {{"host.ble.batteries", answer(R"([{"name": "AirPods", "percent": 70, "kind": "headphones",
                                                                  "online": false}])")}});
    ASSERT_TRUE(shell->waitForEmits("changed", 1, 5s));
    EXPECT_EQ(shell->emits("changed").front(), JSONValue());
    // The readers were asked in order, each with an empty object; the refused one adds nothing.
    auto calls = shell->calls();
    std::vector<std::string> readers;
    for (const zent::Frame& frame : calls)
        if (frame.method->starts_with("host.ble") || frame.method->starts_with("host.hid")) {
            readers.push_back(*frame.method);
            EXPECT_EQ(*frame.params, JSONValue(zent::JSONObject()));
        }
    EXPECT_EQ(readers, (std::vector<std::string>{"host.ble.batteries", "host.hid.logitechBatteries"}));

    auto snap = zent::decode<BatterySnapshot>(shell->request("battery.snapshot"));
    ASSERT_TRUE(snap.internal);
    EXPECT_EQ(*snap.internal, (InternalBattery{87, "discharging", {}, {}}));
    std::vector<Peripheral> expected = {{"AirPods", 70, "headphones", true}, {"Magic Mouse", 64, "mouse", true}};
    EXPECT_EQ(snap.peripherals, expected);

    // A later scan stores its list without announcing it.
    shell->request("mod.wake");
    ASSERT_TRUE(shell->waitForCalls("host.hid.logitechBatteries", 2, 5s));
    EXPECT_EQ(shell->emits("changed").size(), 1u);
}

// The peripheral scan and the power-supply watch wait on the runtime's main thread: at idle the
// backend holds that thread and its reader, nothing more.
TEST(BatteryBackend, AtIdleItKeepsOnlyItsMainThreadAndItsReader) {
    SupplyTree tree;
    tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "87"}});
    auto shell = launch(tree, {{"host.ble.batteries", answer("[]")}, {"host.hid.logitechBatteries", answer("[]")}});
    ASSERT_TRUE(shell->waitForEmits("changed", 1, 10s));
    const pid_t pid = shell->backend().pid();
    EXPECT_TRUE(zent::testing::waitUntil([&] { return zent::testing::threadCount(pid) <= 2; }, 20s))
        << zent::testing::threadCount(pid) << " threads";
}

TEST(BatteryBackend, PushesTheTrayPictureWhenTheChargeChangesAndLooksAgainAfterAWake) {
    SupplyTree tree;
    tree.supply("BAT0", {{"type", "Battery"}, {"status", "Charging"}, {"capacity", "80"}});
    auto shell = launch(tree, {});
    ASSERT_TRUE(shell->waitForCalls("host.tray.push", 1, 5s));
    tree.set("BAT0", "status", "Not charging");
    // No uevent reaches the backend from a folder of files: the wake makes it look.
    shell->request("mod.wake");
    ASSERT_TRUE(shell->waitForCalls("host.tray.push", 2, 5s));

    auto pushes = shell->calls("host.tray.push");
    std::vector<std::string> keys;
    for (const zent::Frame& frame : pushes) {
        EXPECT_EQ(*frame.params->get("mode")->stringValue(), "battery");
        const JSONValue& icon = *frame.params->get("icon");
        EXPECT_EQ(icon.get("w")->intValue(), 44);
        EXPECT_EQ(icon.get("h")->intValue(), 22);
        EXPECT_EQ(icon.get("template")->boolValue(), false);
        auto rgba = zent::base64Decode(*icon.get("rgba")->stringValue());
        ASSERT_TRUE(rgba);
        EXPECT_EQ(rgba->size(), 3872u);
        keys.push_back(*icon.get("key")->stringValue());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"80:true", "80:false"}));
}

TEST(BatteryBackend, WithoutABatteryNoPictureAndNoInternalRecord) {
    SupplyTree tree;
    auto shell = launch(tree, {});
    // The first picture is drawn before any request is served: none came.
    auto snap = shell->request("battery.snapshot");
    EXPECT_EQ(snap, JSONValue::parse(R"({"peripherals": []})"));
    EXPECT_TRUE(shell->calls("host.tray.push").empty());

    // A battery that appears gets its picture, the only one sent.
    tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "55"}});
    shell->request("mod.wake");
    ASSERT_TRUE(shell->waitForCalls("host.tray.push", 1, 5s));
    auto pushes = shell->calls("host.tray.push");
    ASSERT_EQ(pushes.size(), 1u);
    EXPECT_EQ(*pushes.front().params->get("icon")->get("key")->stringValue(), "55:false");
}

TEST(BatteryBackend, WakeAnswersAtOnceWhileItsScanWaitsOnTheShell) {
    SupplyTree tree;
    std::atomic<int> asked = 0;
    auto shell = launch(tree, {{"host.ble.batteries", [&](const JSONValue&) -> std::optional<JSONValue> {
                                    // Only the first scan is answered; later ones hang on the shell.
                                    if (asked++ == 0) return JSONValue(JSONValue::Array{});
                                    return std::nullopt;
                                }}});
    ASSERT_TRUE(shell->waitForEmits("changed", 1, 5s));
    // The wake's scan waits 10 s for a shell that never answers; the wake itself must not.
    EXPECT_EQ(shell->request("mod.wake", JSONValue(), 5.0), JSONValue());
    ASSERT_TRUE(shell->waitForCalls("host.ble.batteries", 2, 5s));
    // Snapshots go on while the scan waits for its answer.
    EXPECT_EQ(shell->request("battery.snapshot", JSONValue(), 2.0), JSONValue::parse(R"({"peripherals": []})"));
    EXPECT_EQ(shell->emits("changed").size(), 1u);
}

TEST(BatteryBackend, TheOfflineWindowFollowsTheSettings) {
    SupplyTree tree;
    std::atomic<bool> present = true;
    auto shell = launch(
        tree,
        {{"host.hid.logitechBatteries",
          [&](const JSONValue&) -> std::optional<JSONValue> {
              if (!present) return JSONValue(JSONValue::Array{});
              return JSONValue::parse(R"([{"name": "MX Keys", "percent": 33, "kind": "keyboard", "online": true}])");
          }}},
        JSONValue::parse(R"({"moduleSettings": {"battery": {"offlineMin": 5}}})"));
    ASSERT_TRUE(shell->waitForEmits("changed", 1, 5s));
    auto seen = zent::decode<BatterySnapshot>(shell->request("battery.snapshot"));
    ASSERT_EQ(seen.peripherals.size(), 1u);

    present = false;
    shell->request("mod.wake");
    ASSERT_TRUE(shell->waitForCalls("host.hid.logitechBatteries", 2, 5s));
    // The wake scan stores its list after the reply; until then the keyboard is still online.
    // Asked at once, while that reply is on its way to the backend.
    const std::vector<Peripheral> offline = {{"MX Keys", 33, "keyboard", false}};
    EXPECT_TRUE(zent::testing::waitUntil(
        [&] { return zent::decode<BatterySnapshot>(shell->request("battery.snapshot")).peripherals == offline; }));

    EXPECT_EQ(shell->request("mod.settingsChanged",
                             JSONValue::parse(R"({"moduleSettings": {"battery": {"offlineMin": 0}}})")),
              JSONValue());
    // Gone once a millisecond has passed since it was last seen.
    EXPECT_TRUE(zent::testing::waitUntil(
        [&] { return zent::decode<BatterySnapshot>(shell->request("battery.snapshot")).peripherals.empty(); }));
}

}  // namespace
}  // namespace battery
