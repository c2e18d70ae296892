// zent-shell where a desktop is missing or odd: no screen at all is said in one line, an
// offscreen run stays quiet, and a hang-up ends it as a SIGTERM does.
#include "ShellCore/BackendProcess.h"
#include "ZentTesting/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace zent::shell {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class ShellEnvironmentTest : public ::testing::Test {
protected:
    // Returns while the shell is still running, so the tests choose when to signal it and how long
    // to wait.
    std::unique_ptr<BackendProcess> startShell(std::map<std::string, std::string> environment,
                                               std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), {"--manifest", std::string(ZENT_SOURCE_DIR) + "/Tests/TestBundle/manifest.json",
                                             "--bin-dir", ZENT_BIN_DIR, "--lib-dir", ZENT_LIB_DIR});
        // merge leaves keys that are already there alone, so whatever a test passes in wins over
        // these defaults.
        environment.merge(std::map<std::string, std::string>{{"XDG_CONFIG_HOME", (root / "config").string()},
                                                             {"XDG_DATA_HOME", (root / "data").string()},
                                                             {"XDG_RUNTIME_DIR", (root / "runtime").string()},
                                                             {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}});
        fs::create_directories(root / "runtime");
        return std::make_unique<BackendProcess>(
            BackendProcess::Options{fs::path(ZENT_BIN_DIR) / "zent-shell", arguments, environment}, nullptr);
    }
    // As a member of the fixture the folder outlives the shell processes, which the test bodies
    // hold in locals.
    testing::TempFolder root{"zent-shell-env"};
};

TEST_F(ShellEnvironmentTest, WithoutAScreenTheShellSaysWhatIsMissingInOneLine) {
    struct Case {
        const char* what;
        std::string display;
        std::string said;
    } cases[] = {
        {"no DISPLAY", "", "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {"a DISPLAY no X server answers", ":7391", "DISPLAY=:7391 cannot be reached"},
    };
    // The message must tell the two causes apart: one names the variables that are missing, the
    // other the display that was tried. Both end with status 1 well before a hang could be
    // mistaken for a start.
    for (const Case& c : cases) {
        auto shell = startShell({{"DISPLAY", c.display}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}});
        EXPECT_EQ(shell->waitExit(10s), std::optional<int>(1)) << c.what << "\n" << shell->stderrText();
        std::string said = shell->stderrText();
        EXPECT_NE(said.find(c.said), std::string::npos) << c.what << "\n" << said;
        // Exactly one line break: extra output from Qt's platform loading would raise the count
        // and fail here.
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << c.what << "\n" << said;
    }
}

TEST_F(ShellEnvironmentTest, AnOffscreenRunIsQuietAndAHangUpEndsItAfterItsFlush) {
    fs::path state = root / "state.json";
    // Showing a module window matters for the last check, which needs a real window to have been
    // up.
    root.put("script.json", R"([{"step": "show", "module": "testmod", "window": "detail"}])");
    auto shell = startShell({{"QT_QPA_PLATFORM", "offscreen"}, {"DISPLAY", ""}},
                            {"--dump-state", state.string(), "--script", root.str("script.json")});
    // The panel and a module window are up.
    ASSERT_TRUE(shell->waitForStderr("script done", 20s)) << shell->stderrText();
    // Sent only after "script done" was seen. An earlier signal could end the shell before the
    // windows exist, and the check for quiet output would prove nothing.
    shell->signal(SIGHUP);
    EXPECT_EQ(shell->waitExit(15s), std::optional<int>(0)) << shell->stderrText();
    EXPECT_TRUE(fs::exists(state)) << "no state report: the hang-up ended the shell before its flush";
    // Qt's offscreen platform plugin warns with this name when a window passes on its size hints.
    EXPECT_EQ(shell->stderrText().find("propagateSizeHints"), std::string::npos) << shell->stderrText();
}

}  // namespace
}  // namespace zent::shell
