/*
 * Writes kernel-style battery attributes into a temporary tree and checks what the readers make of
 * them: the internal battery's state, charge, remaining time and health, and the list of device
 * batteries. A supply with scope "Device" goes to the peripherals; one without it can be the
 * internal battery. The last tests cover the helpers that turn a level word into a percentage and
 * a product name into a kind.
 */
#include "battery/Core/PeripheralKind.h"
#include "battery/Core/PowerSupply.h"

#include "SupplyTree.h"

#include <gtest/gtest.h>

namespace battery {
namespace {

using testing::SupplyTree;

// The status and capacity decide the state, while energy and power decide the time. Only
// "Charging" counts towards full, (48 - 36) / 12 = 1 hour; the other states that carry a time
// count towards empty, 36 / 12 = 3 hours, even on external power. That is why capacity 0 gives
// "empty" and still 180 minutes. A full battery has no time.
TEST(InternalBattery, StateAndRemainingTimeFollowStatusAndExternalPower) {
    struct Case {
        const char* status;
        bool onPower;
        const char* capacity;
        const char* state;
        std::optional<std::int64_t> minutes;
    } cases[] = {
        // 36 Wh of 48 Wh left at 12 W: three hours to empty; 12 Wh missing at 12 W: one hour to full.
        {"Full", true, "100", "full", {}},
        {"Full", false, "97", "full", {}},
        {"Charging", true, "75", "charging", 60},
        {"Not charging", true, "80", "unknown", 180},
        {"Not charging", true, "100", "full", {}},
        {"Charging", false, "75", "charging", 60},
        {"Discharging", false, "75", "discharging", 180},
        {"Discharging", false, "0", "empty", 180},
        {"Unknown", true, "75", "unknown", 180},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.status) + (c.onPower ? " on power at " : " on battery at ") + c.capacity);
        SupplyTree tree;
        tree.supply("AC", {{"type", "Mains"}, {"online", c.onPower ? "1" : "0"}});
        tree.supply("BAT0", {{"type", "Battery"}, {"status", c.status}, {"capacity", c.capacity},
                             {"energy_now", "36000000"}, {"energy_full", "48000000"}, {"power_now", "12000000"}});
        std::optional<InternalBattery> battery = internalBattery(tree.root());
        ASSERT_TRUE(battery);
        EXPECT_EQ(battery->state, c.state);
        EXPECT_EQ(battery->timeRemainingMin, c.minutes);
    }
}

// The kernel's time is in seconds and is cut to whole minutes: 144000 gives 2400, 144060 gives
// 2401 and is refused, 59 gives 0 and is refused. A refused value is not replaced by the 180
// minutes that energy and power would yield. With no draw there is nothing to divide by, so no
// time is given.
TEST(InternalBattery, RemainingTimeOnlyFromOneTo2400Minutes) {
    struct Case {
        const char* attribute;
        const char* value;
        std::optional<std::int64_t> minutes;
    } cases[] = {
        {"time_to_empty_now", "144000", 2400}, {"time_to_empty_now", "144060", {}}, {"time_to_empty_now", "0", {}},
        {"time_to_empty_now", "-60", {}},      {"time_to_empty_now", "59", {}},     {"power_now", "0", {}},
        {"power_now", "-12000000", 180},  // some drivers sign the draw of a discharging battery
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.attribute) + " " + c.value);
        SupplyTree tree;
        tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"capacity", "75"},
                             {"energy_now", "36000000"}, {"power_now", "12000000"}});
        // Adds the attribute or overwrites the one written above, so each case differs from the
        // same base in one value.
        tree.set("BAT0", c.attribute, c.value);
        EXPECT_EQ(internalBattery(tree.root())->timeRemainingMin, c.minutes);
    }
}

TEST(InternalBattery, PercentFromTheKernelOrFromEnergyAgainstTheLastFullCharge) {
    SupplyTree tree;
    tree.supply("BAT0", {{"type", "Battery"}, {"status", "Discharging"}, {"energy_now", "25"}, {"energy_full", "200"}});
    EXPECT_EQ(internalBattery(tree.root())->percent, 13);  // 12.5 rounds away from zero
    // A full charge of 0 must not be divided by; the percentage becomes 0, and with it the state
    // "empty".
    tree.set("BAT0", "energy_full", "0");
    EXPECT_EQ(internalBattery(tree.root())->percent, 0);
    EXPECT_EQ(internalBattery(tree.root())->state, "empty");
    tree.unset("BAT0", "energy_full");
    tree.unset("BAT0", "energy_now");
    // Adds to the existing folder, so type and status remain. With the energy pair removed, the
    // charge pair is used: 300 / 200 is 150%, capped at 100.
    tree.supply("BAT0", {{"charge_now", "300"}, {"charge_full", "200"}});
    EXPECT_EQ(internalBattery(tree.root())->percent, 100);  // capped
    // The kernel's own capacity takes precedence over the charge pair, which is still there.
    tree.set("BAT0", "capacity", "64");
    EXPECT_EQ(internalBattery(tree.root())->percent, 64);
}

TEST(InternalBattery, TheFirstSystemBatteryCountsAndDeviceBatteriesNever) {
    SupplyTree tree;
    tree.supply("hid-00:11:22:33:44:55-battery", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "40"}});
    EXPECT_FALSE(internalBattery(tree.root()));
    tree.supply("BAT1", {{"type", "Battery"}, {"capacity", "20"}});
    // Written after BAT1 but chosen before it: the name decides, not the order of creation.
    tree.supply("BAT0", {{"type", "Battery"}, {"capacity", "90"}});
    EXPECT_EQ(internalBattery(tree.root())->percent, 90);

    SupplyTree empty;
    // Without the power_supply folder the answer is an absent battery, not an exception.
    std::filesystem::remove_all(empty.root() / "sys");
    EXPECT_FALSE(internalBattery(empty.root()));
}

// 42.75 / 50 is 85.5%, rounded to 86, and 104% is capped at 100. A ratio that rounds to 0, such as
// 100 / 50000000, counts as unknown, as do a design value of 0 and a missing half of the pair.
TEST(BatteryHealth, FullChargeAgainstDesignWhenBothAreKnown) {
    struct Case {
        std::map<std::string, std::string> attributes;
        std::optional<std::int64_t> health;
    } cases[] = {
        {{{"energy_full", "42750000"}, {"energy_full_design", "50000000"}}, 86},  // 85.5
        {{{"energy_full", "52000000"}, {"energy_full_design", "50000000"}}, 100},
        {{{"charge_full", "4000000"}, {"charge_full_design", "5000000"}}, 80},
        {{{"energy_full", "100"}, {"energy_full_design", "50000000"}}, {}},
        {{{"energy_full", "42750000"}, {"energy_full_design", "0"}}, {}},
        {{{"energy_full", "42750000"}}, {}},
        {{{"energy_full_design", "50000000"}}, {}},
    };
    for (const Case& c : cases) {
        SupplyTree tree;
        tree.supply("BAT0", c.attributes);
        // batteryHealth is given the folder directly, but internalBattery must find it by its
        // type, so the type is added to every case.
        tree.set("BAT0", "type", "Battery");
        EXPECT_EQ(batteryHealth(tree.root() / "sys/class/power_supply/BAT0"), c.health);
        EXPECT_EQ(internalBattery(tree.root())->health, c.health);
    }
}

// Percentages are clamped, so 150 becomes 100 and -3 becomes 0, and an empty model name gets a
// general one. The level "Unknown" yields no percentage, so Dial is left out. The result follows
// the order of the folder names.
TEST(DevicePeripherals, DeviceBatteriesWithAPercentageClampedAndNamed) {
    SupplyTree tree;
    tree.supply("BAT0", {{"type", "Battery"}, {"capacity", "50"}});
    tree.supply("hid-a-battery", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "150"}, {"model_name", "MX Master 3"}});
    tree.supply("hid-b-battery", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "-3"}, {"model_name", ""}});
    tree.supply("hid-c-battery", {{"type", "Battery"}, {"scope", "Device"}, {"capacity_level", "Low\n"}, {"model_name", "Pen"}});
    tree.supply("hid-d-battery", {{"type", "Battery"}, {"scope", "Device"}, {"capacity_level", "Unknown"}, {"model_name", "Dial"}});
    tree.supply("hidpp_battery_0", {{"type", "Battery"}, {"scope", "Device"}, {"capacity", "55"},
                                    {"model_name", "Wireless Keyboard K270"}});
    std::vector<Peripheral> expected = {
        {"MX Master 3", 100, "device", true},
        {"蓝牙设备", 0, "device", true},
        // Only a level: shown as that level, with its middle for the meter.
        {"Pen", 20, "device", true, "low"},
        {"Wireless Keyboard K270", 55, "keyboard", true},
    };
    EXPECT_EQ(devicePeripherals(tree.root()), expected);
}

// The match is exact, including case: "low" and "Lowish" are refused. Only a trailing line feed is
// tolerated, as attributes end with one.
TEST(CoarseLevel, TheKernelsWordsOnly) {
    EXPECT_EQ(coarseLevel("Critical")->percent, 5);
    EXPECT_EQ(coarseLevel("Full\n")->name, "full");
    EXPECT_EQ(coarseLevel("High")->name, "high");
    EXPECT_EQ(coarseLevel("Normal")->percent, 50);
    for (const char* other : {"Unknown", "", "low", "Lowish"}) EXPECT_FALSE(coarseLevel(other)) << other;
}

// ASCII case is ignored and a word may sit anywhere in the name, also beside non-ASCII text.
// "Keyboard with Mouse" counts as a keyboard, "Keys" is not enough for one, and a name without a
// known word becomes "device".
TEST(GuessKind, FirstMatchingWordWithoutWordBoundaries) {
    struct Case {
        const char* name;
        const char* kind;
    } cases[] = {
        {"Magic Keyboard", "keyboard"}, {"MAGIC TRACKPAD", "trackpad"}, {"Magic Mouse", "mouse"},
        {"Keyboard with Mouse", "keyboard"}, {"AirPods Pro", "headphones"}, {"Earbuds Pro", "headphones"},
        {"Headphones", "headphones"},   {"MX Keys", "device"},          {"小米蓝牙键盘", "keyboard"},
        {"罗技鼠标", "mouse"},          {"华为耳机", "headphones"},     {"妙控触控板", "trackpad"},
        {"Ärger MOUSE", "mouse"},        {"Clavier KEYBOARD é", "keyboard"},            {"", "device"},
    };
    for (const Case& c : cases) EXPECT_EQ(guessKind(c.name), c.kind) << c.name;
}

}  // namespace
}  // namespace battery
