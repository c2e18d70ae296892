// UPower and BlueZ properties as the battery module's peripherals.
#include "PeripheralBatteries.h"

#include <gtest/gtest.h>

namespace zent::shell {
namespace {

// Builds the object that both converters must return on success. Comparing whole objects checks
// name, percent, kind and online in one go, and online defaults to true because only the
// disconnected Bluetooth case differs.
JSONValue device(const char* name, std::int64_t percent, const char* kind, bool online = true) {
    return JSONValue::object({{"name", name}, {"percent", percent}, {"kind", kind}, {"online", online}});
}

TEST(PeripheralBatteriesTest, UPowerDevices) {
    struct Case {
        const char* what;
        QVariantMap properties;
        std::optional<JSONValue> expected;
    };
    // A percentage is rounded (64.6 gives 65) and capped (150.0 gives 100). Where it is 0.0 or
    // absent, the coarse BatteryLevel stands in: 3 gives 20 and 8 gives 100, while 0 counts as no
    // reading. An expected nullopt means the device is not listed at all.
    const Case cases[] = {
        {"a mouse with a percentage",
         {{"Type", 5u}, {"Model", "MX Master 3"}, {"Percentage", 64.6}, {"BatteryLevel", 1u}, {"IsPresent", true}},
         device("MX Master 3", 65, "mouse")},
        {"a keyboard that tells only a coarse level",
         {{"Type", 6u}, {"Model", "K380"}, {"Percentage", 0.0}, {"BatteryLevel", 3u}}, device("K380", 20, "keyboard")},
        {"a headset at a full level", {{"Type", 17u}, {"Model", "WH-1000XM4"}, {"BatteryLevel", 8u}},
         device("WH-1000XM4", 100, "headphones")},
        {"a touchpad named by its vendor only", {{"Type", 14u}, {"Vendor", "Apple"}, {"Percentage", 40.0}},
         device("Apple", 40, "trackpad")},
        {"an unusual device type", {{"Type", 13u}, {"Model", "Pen"}, {"Percentage", 150.0}}, device("Pen", 100, "device")},
        {"the laptop's own battery", {{"Type", 2u}, {"PowerSupply", true}, {"Model", "BAT0"}, {"Percentage", 80.0}},
         std::nullopt},
        {"mains", {{"Type", 1u}, {"Model", "AC"}, {"Percentage", 0.0}}, std::nullopt},
        {"a device that is gone", {{"Type", 5u}, {"Model", "Old mouse"}, {"Percentage", 10.0}, {"IsPresent", false}},
         std::nullopt},
        {"no reading at all", {{"Type", 5u}, {"Model", "Mouse"}, {"BatteryLevel", 0u}}, std::nullopt},
        {"no name", {{"Type", 5u}, {"Percentage", 50.0}}, std::nullopt},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.what);
        EXPECT_EQ(peripheralFromUPower(item.properties), item.expected);
    }
}

TEST(PeripheralBatteriesTest, BluezDevices) {
    // Alias wins over Name when both are present. The percentage is a uchar because BlueZ sends it
    // as a D-Bus byte.
    EXPECT_EQ(peripheralFromBluez({{"Alias", "My Buds"}, {"Name", "Buds2"}, {"Icon", "audio-headset"}, {"Connected", true}},
                                  {{"Percentage", QVariant::fromValue<uchar>(73)}}),
              device("My Buds", 73, "headphones"));
    // A disconnected device is still listed, only marked offline, whereas a UPower device with
    // IsPresent false is dropped. Without an Alias the Name is used.
    EXPECT_EQ(peripheralFromBluez({{"Name", "Keys"}, {"Icon", "input-keyboard"}, {"Connected", false}},
                                  {{"Percentage", QVariant::fromValue<uchar>(12)}}),
              device("Keys", 12, "keyboard", false));
    // Without a Percentage there is nothing to show, even for a device with a name and an icon.
    EXPECT_EQ(peripheralFromBluez({{"Alias", "Phone"}, {"Icon", "phone"}}, {}), std::nullopt);
}

}  // namespace
}  // namespace zent::shell
