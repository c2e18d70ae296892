/*
 * Pins down the JSON form of the battery types by encoding and decoding them, since both the
 * backend's answers and the shell readers' replies pass through it. Absent optionals are omitted
 * on writing, and required keys are enforced on reading.
 */
#include "battery/Shared/BatteryTypes.h"

#include <gtest/gtest.h>

namespace battery {
namespace {

using zent::JSONValue;

// The value must be an object, as the result of objectValue is dereferenced unchecked.
std::vector<std::string> keysOf(const JSONValue& value) {
    std::vector<std::string> keys;
    for (const auto& [key, member] : *value.objectValue()) keys.push_back(key);
    return keys;
}

TEST(BatteryTypes, AbsentOptionalsAreLeftOutAndNullReadsAsAbsent) {
    EXPECT_EQ(keysOf(zent::encode(InternalBattery{87, "discharging", {}, {}})),
              (std::vector<std::string>{"percent", "state"}));

    BatterySnapshot none{{}, {}};
    const JSONValue encoded = zent::encode(none);
    EXPECT_EQ(keysOf(encoded), (std::vector<std::string>{"peripherals"}));
    EXPECT_EQ(zent::decode<BatterySnapshot>(encoded), none);
    // Reading is more lenient than writing: null is accepted for an optional, though encoding
    // leaves the key out.
    EXPECT_EQ(zent::decodeJSON<BatterySnapshot>(R"({"internal": null, "peripherals": []})"), none);

    BatterySnapshot full{InternalBattery{42, "charging", 91, 75}, {{"Mouse", 50, "mouse", false}}};
    EXPECT_EQ(zent::decode<BatterySnapshot>(zent::encode(full)), full);
}

// Nothing is converted or defaulted: the string "5" is no percentage, and null does not stand for
// a required flag.
TEST(BatteryTypes, APeripheralNeedsAllFourKeysOfTheirKinds) {
    struct Case {
        const char* json;
        bool decodes;
    } cases[] = {
        {R"({"name": "K", "percent": 5, "kind": "keyboard", "online": true})", true},
        {R"({"name": "K", "percent": 5, "kind": "keyboard"})", false},
        {R"({"name": "K", "percent": "5", "kind": "keyboard", "online": true})", false},
        {R"({"name": "K", "percent": 5, "kind": "keyboard", "online": null})", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        if (c.decodes) EXPECT_NO_THROW(zent::decodeJSON<Peripheral>(c.json));
        else EXPECT_THROW(zent::decodeJSON<Peripheral>(c.json), zent::DecodeError);
    }
    EXPECT_NE((Peripheral{"K", 5, "keyboard", true}), (Peripheral{"K", 5, "keyboard", false}));
}

}  // namespace
}  // namespace battery
