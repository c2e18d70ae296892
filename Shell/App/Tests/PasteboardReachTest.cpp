// The pasteboard as a user meets it, under a private X server with openbox: a paste from the
// clipboard history into a real xterm, and a capture of the screenshot module landing in the
// history like any other copied picture.
#include "WaitUntil.h"

#include "ZentStore/Database.h"

#include "ShellCore/BackendProcess.h"

#include "ZentBase/AtomicWrite.h"
#include "ZentBase/ChildProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <future>
#include <sstream>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const std::string copiedText = "zent xterm paste 42";

ChildResult run(std::vector<std::string> argv, std::string input = {}) {
    ChildOptions options;
    options.timeout = 5s;
    options.input = std::move(input);
    return runChild(argv, options);
}

std::string activeName() {
    std::string name = run({"xdotool", "getactivewindow", "getwindowname"}).out;
    while (!name.empty() && (name.back() == '\n' || name.back() == ' ')) name.pop_back();
    return name;
}

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

JSONValue step(std::initializer_list<std::pair<const std::string, JSONValue>> fields) {
    JSONObject object;
    for (const auto& [key, value] : fields) object.set(key, value);
    return JSONValue(std::move(object));
}

class PasteboardReachTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"openbox", "xdotool", "xclip", "xterm"})
            if (!findProgram(tool)) GTEST_SKIP() << tool << " is not installed";
        root = fs::temp_directory_path() / ("zent-terminal-paste-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "config");
        fs::create_directories(root / "runtime");
        fs::permissions(root / "runtime", fs::perms::owner_all);
    }
    void TearDown() override {
        shell.reset();
        terminal.reset();
        windowManager.reset();
        if (!root.empty()) fs::remove_all(root);
    }

    void startWindowManager() {
        windowManager = std::make_unique<BackendProcess>(
            BackendProcess::Options{*findProgram("openbox"), {"--sm-disable"}, {}}, [](const Frame&) {});
        ASSERT_TRUE(waitUntil([] { return run({"xdotool", "get_num_desktops"}).out.find_first_of("123456789") != std::string::npos; }, 10s))
            << windowManager->stderrText();
    }

    BackendProcess::Options shellOptions(std::vector<std::string> extra,
                                         const std::vector<std::string>& modules = {"clipboard"}) const {
        std::vector<std::string> args = {"--bin-dir", ZENT_BIN_DIR, "--lib-dir", ZENT_LIB_DIR};
        for (const std::string& id : modules) {
            args.push_back("--manifest");
            args.push_back((fs::path(ZENT_SOURCE_DIR) / "Modules" / id / "manifest.json").string());
        }
        args.insert(args.end(), extra.begin(), extra.end());
        return {fs::path(ZENT_BIN_DIR) / "zent-shell", args,
                {{"XDG_DATA_HOME", (root / "data").string()},
                 {"XDG_CONFIG_HOME", (root / "config").string()},
                 {"XDG_RUNTIME_DIR", (root / "runtime").string()},
                 {"QT_QPA_PLATFORM", "xcb"}}};
    }

    fs::path root;
    std::unique_ptr<BackendProcess> windowManager, terminal, shell;
};

TEST_F(PasteboardReachTest, ReturnInTheHistoryPastesIntoTheTerminalActiveBeforeThePanel) {
    startWindowManager();

    // The terminal hands every byte it is given to a file at once: no line editing, no echo.
    fs::path typed = root / "typed.txt";
    terminal = std::make_unique<BackendProcess>(
        BackendProcess::Options{*findProgram("xterm"),
                                {"-title", "term-probe", "-e", "sh", "-c", "stty raw -echo; exec cat > '" + typed.string() + "'"},
                                {}},
        [](const Frame&) {});
    ASSERT_TRUE(waitUntil([&] { return fs::exists(typed); }, 10s)) << terminal->stderrText();

    // Once the copy shows, the history opens and Return pastes its newest entry.
    fs::path script = root / "script.json";
    atomicWrite(JSONValue(JSONValue::Array{
                              step({{"step", "waitText"}, {"module", "clipboard"}, {"text", copiedText}, {"timeoutMs", 30000}}),
                              step({{"step", "show"}, {"module", "clipboard"}, {"window", "history"}}),
                              step({{"step", "waitText"}, {"module", "clipboard"}, {"window", "history"}, {"text", copiedText}}),
                              step({{"step", "key"}, {"key", "Return"}}),
                          })
                    .write(),
                script);
    shell = std::make_unique<BackendProcess>(shellOptions({"--hidden", "--script", script.string()}), [](const Frame&) {});
    fs::path database = root / "data" / "zent" / "modules" / "clipboard" / "clipboard.sqlite";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(database); }, 15s)) << shell->stderrText();

    run({"xdotool", "search", "--name", "^term-probe$", "windowactivate", "--sync"});
    ASSERT_TRUE(waitUntil([] { return activeName() == "term-probe"; }, 5s)) << "active: " << activeName();
    // A second start asks the running shell for its panel, which takes the focus.
    BackendProcess again(shellOptions({}), [](const Frame&) {});
    EXPECT_EQ(again.waitExit(10s), std::optional<int>(0)) << again.stderrText();
    ASSERT_TRUE(waitUntil([] { return activeName() == "Zent"; }, 5s)) << "active: " << activeName();

    auto served = std::async(std::launch::async, [] { return run({"xclip", "-selection", "clipboard", "-quiet"}, copiedText); });
    std::string arrived;
    bool pasted = waitUntil([&] {
        arrived = readFile(typed);
        return arrived == copiedText;
    }, 30s);
    served.wait();
    EXPECT_TRUE(pasted) << "the terminal got \"" << arrived << "\"\n" << shell->stderrText();
    EXPECT_EQ(activeName(), "term-probe");
}

// The capture puts only the encoded picture on the clipboard; the shell's own copies must reach
// the history all the same.
TEST_F(PasteboardReachTest, ACaptureCopiedByTheScreenshotModuleLandsInTheHistory) {
    startWindowManager();
    // A chord of the test's own, whatever the defaults are.
    atomicWrite(R"({"hotkeys":{"screenshot/take":"Ctrl+Alt+K"}})", root / "config" / "zent" / "shell.json");
    shell = std::make_unique<BackendProcess>(shellOptions({"--hidden"}, {"clipboard", "screenshot"}), [](const Frame&) {});
    fs::path database = root / "data" / "zent" / "modules" / "clipboard" / "clipboard.sqlite";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(database); }, 15s)) << shell->stderrText();
    store::Database history(database, [](std::string_view) {});
    auto images = [&] { return history.count("SELECT COUNT(*) FROM entries WHERE kind = 'image'"); };

    // A loaded machine may map the overlay after the drag began: the capture is tried again
    // over the same region until the history has it.
    bool recorded = false;
    for (int attempt = 0; attempt < 4 && !recorded; ++attempt) {
        run({"xdotool", "key", "--clearmodifiers", "ctrl+alt+k"});
        std::string pid = std::to_string(shell->pid());
        waitUntil([&] {
            std::stringstream windows(run({"xdotool", "search", "--onlyvisible", "--pid", pid}).out);
            for (std::string window; std::getline(windows, window);)
                if (run({"xdotool", "getwindowgeometry", window}).out.find("1280x800") != std::string::npos) return true;
            return false;
        }, 10s);
        run({"xdotool", "mousemove", "200", "200", "mousedown", "1", "mousemove", "300", "260", "mousemove", "420", "330",
             "mouseup", "1"});
        run({"xdotool", "key", "--clearmodifiers", "Return"});
        recorded = waitUntil([&] { return images() > 0; }, 5s);
    }
    EXPECT_TRUE(recorded) << shell->stderrText();
}

}  // namespace
}  // namespace zent::shell
