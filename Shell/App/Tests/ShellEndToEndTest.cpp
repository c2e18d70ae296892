// zent-shell as a whole, offscreen, with the test backend and the test bundle: the card, a
// call and its answer, an event, a settings patch with mod.settingsChanged, a notification
// and a tray push; a backend killed and started again.
#include "WaitUntil.h"

#include "ShellCore/BackendProcess.h"

#include "ZentBase/AtomicWrite.h"
#include "ZentProto/JSONValue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <iostream>
#include <sstream>

namespace zent::shell {
namespace {

// The value at a path, or null when any step is missing: a missing field fails the check
// instead of crashing the test program.
JSONValue at(const JSONValue& json, std::initializer_list<std::string_view> path) {
    // A found value is copied, so the result outlives the document. Callers that go on to
    // arrayValue() keep the result in a local first, because that pointer leads into the value. A
    // stored null and a missing field look the same here.
    const JSONValue* found = json.get(path);
    return found ? *found : JSONValue();
}


namespace fs = std::filesystem;

// The stream is not checked: a file that could not be opened reaches the parser as empty text. The
// tests therefore first make sure that the run succeeded or that the dump exists.
JSONValue readJSON(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return JSONValue::parse(text.str());
}

// Gives a test its own root folder. The shell's config and data homes lie beneath it, which is how
// a test can read back settings.json and report.json after a run.
class ShellEndToEndTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side apart. Tests within one program
        // share the path, so leftovers are cleared before the folder is made again.
        root = fs::temp_directory_path() / ("zent-shell-e2e-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    // Runs the shell to its end and returns its exit status, or -1 when no status came within 40
    // seconds. stderrText is written unconditionally, so it must not be null.
    int runShell(std::vector<std::string> arguments, std::string* stderrText,
                 std::vector<std::string> manifests = {std::string(ZENT_SOURCE_DIR) + "/Tests/TestBundle/manifest.json"}) {
        // Everything is inserted at the front, so the caller's own arguments stay last and the
        // manifests end up reversed: {kit, shell} becomes --manifest shell --manifest kit
        // --bin-dir … --lib-dir … and then the caller's.
        arguments.insert(arguments.begin(), {"--bin-dir", ZENT_BIN_DIR, "--lib-dir", ZENT_LIB_DIR});
        for (const std::string& manifest : manifests) arguments.insert(arguments.begin(), {"--manifest", manifest});
        // The offscreen platform needs no display, the XDG folders keep the run away from the
        // user's own settings, and the disabled bus address keeps it off the desktop's session
        // bus. The toast check below depends on that last one.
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

// A manifest that wants a newer shell keeps its module from starting; one whose bundle wants a
// newer kit keeps the bundle out while its backend serves. Each card says why.
TEST_F(ShellEndToEndTest, ModulesAndBundlesWantingNewerVersionsAreRefusedAndSayWhy) {
    // The ids must differ, since the state report is looked up by module id. This manifest asks
    // only for a newer kit and the next only for a newer shell, so each refusal has a single
    // cause.
    std::ofstream(root / "kit.json") << R"({"id":"testmod","version":"1.0.1","process":{"exec":"zent-test-backend"},
        "ui":{"bundle":"ZentMod_testbundle","kitMin":"1.1"},"panel":{"card":{}}})";
    std::ofstream(root / "shell.json") << R"({"id":"newer","version":"1.0.1","minShell":"1.0.1",
        "process":{"exec":"zent-test-backend"},"ui":{"bundle":"ZentMod_testbundle"},"panel":{"card":{}}})";
    std::string log;
    // Status 0 although both modules are refused something: a refusal is reported in the state and
    // on the card, not as a failed run.
    ASSERT_EQ(runShell({"--snapshot", (root / "panel.png").string(), "--dump-state", (root / "state.json").string()}, &log,
                       {(root / "kit.json").string(), (root / "shell.json").string()}),
              0) << log;
    JSONValue state = readJSON(root / "state.json");
    // The expected texts show short versions filled up to three parts: kitMin "1.1" is reported as
    // 1.1.0. For the shell, one patch step is enough to refuse, 1.0.1 against 1.0.0.
    struct Expected {
        const char* module;
        const char* state;
        std::string why;
    } expected[] = {
        {"testmod", "up", "界面需要 ZentKit 1.1.0 或更高版本(当前 1.0.0),未加载"},
        {"newer", "down", "需要 zent 1.0.1 或更高版本(当前 1.0.0),未启动"},
    };
    for (const Expected& e : expected) {
        EXPECT_EQ(at(state, {"modules", e.module, "state"}), JSONValue(e.state)) << e.module << "\n" << log;
        EXPECT_EQ(at(state, {"modules", e.module, "bundle"}), JSONValue(false)) << e.module;
        EXPECT_EQ(at(state, {"modules", e.module, "refused"}), JSONValue(e.why)) << e.module;
        // Held in a local because card points into it.
        JSONValue texts = at(state, {"modules", e.module, "texts", "card"});
        const JSONValue::Array* card = texts.arrayValue();
        ASSERT_NE(card, nullptr) << e.module;
        // The reason has to be a whole entry of the card's texts; a longer text that merely
        // contains it would not match.
        EXPECT_NE(std::find(card->begin(), card->end(), JSONValue(e.why)), card->end()) << e.module << " card says nothing of it";
    }
}

TEST_F(ShellEndToEndTest, TheBundleReachesItsBackendAndTheShellHandlesWhatComesBack) {
    std::string log;
    // One run yields both files. The run has ended before anything is read, so the checks below
    // need no waiting.
    ASSERT_EQ(runShell({"--snapshot", (root / "panel.png").string(), "--dump-state", (root / "state.json").string()}, &log), 0) << log;

    JSONValue state = readJSON(root / "state.json");
    EXPECT_EQ(at(state, {"modules", "testmod", "state"}), JSONValue("up")) << log;
    EXPECT_EQ(at(state, {"modules", "testmod", "card"}), JSONValue(true));
    EXPECT_EQ(at(state, {"tray", "testmod"}), JSONValue("T42"));
    JSONValue notifications = at(state, {"notifications"});
    ASSERT_NE(notifications.arrayValue(), nullptr) << log;
    ASSERT_EQ(notifications.arrayValue()->size(), 1u);
    EXPECT_EQ(at(notifications.arrayValue()->at(0), {"title"}), JSONValue("测试"));
    // No notification service and no tray to show a balloon: the shell's own toast shows it.
    JSONValue toasts = at(state, {"toasts"});
    ASSERT_NE(toasts.arrayValue(), nullptr) << log;
    // A toast is one text: the title, a line break, then the body.
    EXPECT_NE(std::find(toasts.arrayValue()->begin(), toasts.arrayValue()->end(), JSONValue("测试\n通知")),
              toasts.arrayValue()->end()) << toasts.write();

    // The state dump above is the shell's view; this report, in the module's folder under the data
    // home, is the module's. Together they show that messages arrived in both directions.
    JSONValue report = readJSON(root / "data" / "zent" / "modules" / "testmod" / "report.json");
    EXPECT_EQ(at(report, {"echo", "word"}), JSONValue("你好"));
    EXPECT_EQ(at(report, {"event"}), JSONValue("pong"));
    // The backend got mod.settingsChanged with the merged settings.
    EXPECT_EQ(at(report, {"backendSettings", "moduleSettings", "testmod", "level"}), JSONValue(7));

    // The same level 7 has to be on disk too: the patch was stored, not just passed on to the
    // backend.
    JSONValue stored = readJSON(root / "config" / "zent" / "settings.json");
    EXPECT_EQ(at(stored, {"moduleSettings", "testmod", "level"}), JSONValue(7));
    // A rough floor that shows an image was written, not what it depicts. A missing file makes
    // file_size throw, which also fails the test.
    EXPECT_GT(fs::file_size(root / "panel.png"), 1000u);
}

TEST_F(ShellEndToEndTest, AModuleWindowCanBeRenderedAlone) {
    std::string log;
    // The window is named as module:window.
    ASSERT_EQ(runShell({"--snapshot", (root / "window.png").string(), "--snapshot-window", "testmod:detail"}, &log), 0) << log;
    EXPECT_GT(fs::file_size(root / "window.png"), 500u);
    // A window the module does not have ends the run with status 1, so a mistyped name cannot pass
    // for a successful snapshot.
    EXPECT_EQ(runShell({"--snapshot", (root / "none.png").string(), "--snapshot-window", "testmod:nosuch"}, &log), 1);
}

// The child of the shell running this program (its short name as /proc shows it), or -1.
pid_t childNamed(pid_t parent, const std::string& name) {
    // Entries that are not processes, and processes that end during the walk, give no readable
    // stat line and are skipped.
    for (const auto& item : fs::directory_iterator("/proc")) {
        std::ifstream stat(item.path() / "stat");
        std::string line;
        if (!std::getline(stat, line)) continue;
        // pid (comm) state ppid …: the name may hold spaces, so read from the last ')'.
        auto open = line.find('('), close = line.rfind(')');
        if (open == std::string::npos || close == std::string::npos) continue;
        // Skips the ')' and the space after it: from "4711 (zent-test-backe) S 4700 …" the rest
        // starts at "S 4700", which gives the state and the parent.
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        // The kernel keeps 15 characters of the name, so the wanted one is cut likewise:
        // zent-test-backend is compared as zent-test-backe.
        if (ppid == parent && line.substr(open + 1, close - open - 1) == name.substr(0, 15))
            return static_cast<pid_t>(std::stoi(line.substr(0, open)));
    }
    return -1;
}

// Builds one script step as a JSON object. The values are copied, since the elements of an
// initializer list are const and cannot be moved from.
JSONValue step(std::initializer_list<std::pair<const std::string, JSONValue>> fields) {
    JSONObject object;
    for (const auto& [key, value] : fields) object.set(key, value);
    return JSONValue(std::move(object));
}

TEST_F(ShellEndToEndTest, AKilledBackendIsBackWithAWorkingCard) {
    using namespace std::chrono_literals;
    fs::path first = root / "first.json", again = root / "again.json", script = root / "script.json";
    // The card shows the bundle's report: the round after the second "up" answered its call.
    atomicWrite(JSONValue(JSONValue::Array{
                              step({{"step", "waitText"}, {"module", "testmod"}, {"text", "\"echoAfterUp\":1"}, {"timeoutMs", 20000}}),
                              step({{"step", "dump"}, {"file", first.string()}}),
                              step({{"step", "waitText"}, {"module", "testmod"}, {"text", "\"echoAfterUp\":2"}, {"timeoutMs", 30000}}),
                              step({{"step", "dump"}, {"file", again.string()}}),
                          })
                    .write(),
                script);
    // Started directly rather than through runShell, which waits for the exit: this test needs the
    // shell alive while it looks up and kills the shell's child.
    BackendProcess shell({fs::path(ZENT_BIN_DIR) / "zent-shell",
                          {"--manifest", std::string(ZENT_SOURCE_DIR) + "/Tests/TestBundle/manifest.json", "--bin-dir",
                           ZENT_BIN_DIR, "--lib-dir", ZENT_LIB_DIR, "--hidden", "--script", script.string()},
                          {{"QT_QPA_PLATFORM", "offscreen"},
                           {"XDG_CONFIG_HOME", (root / "config").string()},
                           {"XDG_DATA_HOME", (root / "data").string()},
                           {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}}},
                         nullptr);
    // The first dump follows the first waitText, so once the file exists the backend has answered
    // a call and can be killed. Both waits outlast the script's own limits, 30 s against 20 s here
    // and 40 s against 30 s below.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(first); }, 30s)) << shell.stderrText();
    pid_t backend = childNamed(shell.pid(), "zent-test-backend");
    // Has to stop the test before the kill: childNamed returns -1 for no match, and kill with -1
    // signals every process the user may signal.
    ASSERT_GT(backend, 0) << shell.stderrText();
    ASSERT_EQ(::kill(backend, SIGKILL), 0);
    auto killed = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return fs::exists(again); }, 40s)) << shell.stderrText();
    // Only printed for information; the limit that counts is the 40 s wait above.
    auto back = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - killed);
    std::cerr << "backend and card back " << back.count() << " ms after kill -9\n";
    JSONValue state = readJSON(again);
    EXPECT_EQ(at(state, {"modules", "testmod", "state"}), JSONValue("up"));
    pid_t restarted = childNamed(shell.pid(), "zent-test-backend");
    EXPECT_GT(restarted, 0);
    // A different process id proves a new backend process, where the "up" state alone could still
    // describe the old one.
    EXPECT_NE(restarted, backend);
    EXPECT_NE(shell.stderrText().find("testmod: restarting in 1000 ms"), std::string::npos) << shell.stderrText();
    // The script's end does not end the shell, so it is told to stop and must still exit with 0
    // after a backend crash.
    shell.signal(SIGTERM);
    EXPECT_EQ(shell.waitExit(15s), std::optional<int>(0)) << shell.stderrText();
}

}  // namespace
}  // namespace zent::shell
