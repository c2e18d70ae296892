// The tray pushes that arrive together are drawn once per module: the last of each, in the
// order the modules first pushed, and a push after a drawing is drawn again.
#include "TrayPushes.h"

#include "ZentKit/Tests/TestApp.h"

#include <gtest/gtest.h>

#include <thread>
#include <utility>
#include <vector>

namespace zent::shell {
namespace {

using Shown = std::vector<std::pair<std::string, JSONValue>>;

JSONValue text(const char* mode, const char* value) {
    return JSONValue::object({{"mode", mode}, {"text", value}});
}

TEST(TrayPushes, PushesThatArriveTogetherAreDrawnOncePerModuleAsTheLastOfEach) {
    zent::test::app();
    QObject context;
    Shown shown;
    TrayPushes pushes(&context, [&](const std::string& module, const JSONValue& params) { shown.emplace_back(module, params); });

    // From a reading thread, as the backends' pushes come, before the window thread gets to them.
    std::thread reader([&] {
        pushes.push("sysmon", text("cpu", "CPU 3%"));
        pushes.push("battery", JSONValue::object({{"mode", "battery"}, {"icon", JSONValue::object({{"key", "80"}})}}));
        pushes.push("sysmon", text("mem", "RAM 63%"));
        pushes.push("sysmon", text("net", "↓0B ↑0B"));
    });
    reader.join();
    ASSERT_TRUE(zent::test::waitUntil([&] { return shown.size() >= 2; }));
    zent::test::spin();
    EXPECT_EQ(shown, (Shown{{"sysmon", text("net", "↓0B ↑0B")},
                            {"battery", JSONValue::object({{"mode", "battery"}, {"icon", JSONValue::object({{"key", "80"}})}})}}));

    pushes.push("sysmon", text("cpu", "CPU 4%"));
    ASSERT_TRUE(zent::test::waitUntil([&] { return shown.size() == 3; }));
    EXPECT_EQ(shown.back(), (std::pair<std::string, JSONValue>{"sysmon", text("cpu", "CPU 4%")}));
}

}  // namespace
}  // namespace zent::shell
