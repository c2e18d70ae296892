// zent-shell as a whole, offscreen, with the test backend and the test bundle: the card, a
// call and its answer, an event, a settings patch with mod.settingsChanged, a notification
// and a tray push.
#include "ShellCore/BackendProcess.h"

#include "ZentProto/JSONValue.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zent::shell {
namespace {

// The value at a path, or null when any step is missing: a missing field fails the check
// instead of crashing the test program.
JSONValue at(const JSONValue& json, std::initializer_list<std::string_view> path) {
    const JSONValue* found = json.get(path);
    return found ? *found : JSONValue();
}


namespace fs = std::filesystem;

JSONValue readJSON(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return JSONValue::parse(text.str());
}

class ShellEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("zent-shell-e2e-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    int runShell(std::vector<std::string> arguments, std::string* stderrText) {
        arguments.insert(arguments.begin(), {"--manifest", std::string(ZENT_SOURCE_DIR) + "/Tests/TestBundle/manifest.json",
                                             "--bin-dir", ZENT_BIN_DIR, "--lib-dir", ZENT_LIB_DIR});
        BackendProcess shell({fs::path(ZENT_BIN_DIR) / "zent-shell", arguments,
                              {{"QT_QPA_PLATFORM", "offscreen"},
                               {"XDG_CONFIG_HOME", (root / "config").string()},
                               {"XDG_DATA_HOME", (root / "data").string()},
                               {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}}},
                             nullptr);
        auto status = shell.waitExit(std::chrono::seconds(40));
        *stderrText = shell.stderrText();
        return status.value_or(-1);
    }

    fs::path root;
};

TEST_F(ShellEndToEndTest, TheBundleReachesItsBackendAndTheShellHandlesWhatComesBack) {
    std::string log;
    ASSERT_EQ(runShell({"--snapshot", (root / "panel.png").string(), "--dump-state", (root / "state.json").string()}, &log), 0) << log;

    JSONValue state = readJSON(root / "state.json");
    EXPECT_EQ(at(state, {"modules", "testmod", "state"}), JSONValue("up")) << log;
    EXPECT_EQ(at(state, {"modules", "testmod", "card"}), JSONValue(true));
    EXPECT_EQ(at(state, {"tray", "testmod"}), JSONValue("T42"));
    JSONValue notifications = at(state, {"notifications"});
    ASSERT_NE(notifications.arrayValue(), nullptr) << log;
    ASSERT_EQ(notifications.arrayValue()->size(), 1u);
    EXPECT_EQ(at(notifications.arrayValue()->at(0), {"title"}), JSONValue("测试"));

    JSONValue report = readJSON(root / "data" / "zent" / "modules" / "testmod" / "report.json");
    EXPECT_EQ(at(report, {"echo", "word"}), JSONValue("你好"));
    EXPECT_EQ(at(report, {"event"}), JSONValue("pong"));
    // The backend got mod.settingsChanged with the merged settings.
    EXPECT_EQ(at(report, {"backendSettings", "moduleSettings", "testmod", "level"}), JSONValue(7));

    JSONValue stored = readJSON(root / "config" / "zent" / "settings.json");
    EXPECT_EQ(at(stored, {"moduleSettings", "testmod", "level"}), JSONValue(7));
    EXPECT_GT(fs::file_size(root / "panel.png"), 1000u);
}

TEST_F(ShellEndToEndTest, AModuleWindowCanBeRenderedAlone) {
    std::string log;
    ASSERT_EQ(runShell({"--snapshot", (root / "window.png").string(), "--snapshot-window", "testmod:detail"}, &log), 0) << log;
    EXPECT_GT(fs::file_size(root / "window.png"), 500u);
    EXPECT_EQ(runShell({"--snapshot", (root / "none.png").string(), "--snapshot-window", "testmod:nosuch"}, &log), 1);
}

}  // namespace
}  // namespace zent::shell
