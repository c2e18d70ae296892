// Copies made by other X clients reach the clipboard history through the shell's watcher, and
// copies marked secret never do: zent-shell with the clipboard module only (no bundle), xclip
// and a small Qt program as the other clients, and the backend's own database as the witness.
#include "PrivateBus.h"
#include "RecordedSource.h"
#include "WaitUntil.h"

#include "ShellCore/BackendProcess.h"

#include "ZentBase/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string readFile(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ClipboardWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!findProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
        root = fs::temp_directory_path() / ("zent-clipwatch-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "no-bundles");
    }
    void startShell() {
        shell = std::make_unique<BackendProcess>(
            BackendProcess::Options{fs::path(ZENT_BIN_DIR) / "zent-shell",
                                    {"--manifest", (fs::path(ZENT_SOURCE_DIR) / "Modules/clipboard/manifest.json").string(),
                                     "--bin-dir", ZENT_BIN_DIR, "--lib-dir", (root / "no-bundles").string(), "--hidden",
                                     "--dump-state", state().string()},
                                    {{"XDG_DATA_HOME", (root / "data").string()},
                                     {"XDG_CONFIG_HOME", (root / "config").string()},
                                     {"QT_QPA_PLATFORM", "xcb"},
                                     // A bus of the test's own: nothing of the machine is started for the shell.
                                     {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                                     {"DBUS_SYSTEM_BUS_ADDRESS", bus.address()}}},
            [](const Frame&) {});
    }
    // The history is read only once the backend has created it.
    void startShellAndBackend() {
        startShell();
        ASSERT_TRUE(waitUntil([&] { return fs::exists(database()); }, 15s)) << shell->stderrText();
    }
    // xclip serves the selection until another client takes it or the time is up.
    static std::future<ChildResult> copyWithXclip(const std::string& text, std::vector<std::string> more = {}) {
        return std::async(std::launch::async, [text, more] {
            ChildOptions options;
            options.timeout = 8s;
            options.input = text;
            std::vector<std::string> command{"xclip", "-selection", "clipboard", "-quiet"};
            command.insert(command.end(), more.begin(), more.end());
            return runChild(command, options);
        });
    }
    // An xclip ends once another client owns the clipboard: this one, which ends after one read.
    static void endCopies() {
        auto last = copyWithXclip("done", {"-loops", "1"});
        waitUntilHeld("done");
        last.wait();
    }
    // Waits until xclip owns the clipboard, so the copy is made before whatever follows.
    static void waitUntilHeld(const std::string& text) {
        ASSERT_TRUE(waitUntil([&] {
            ChildOptions options;
            options.timeout = 2s;
            return runChild({"xclip", "-selection", "clipboard", "-o"}, options).out == text;
        }, 5s));
    }
    void TearDown() override {
        shell.reset();
        if (!root.empty()) fs::remove_all(root);
    }

    fs::path database() const { return root / "data" / "zent" / "modules" / "clipboard" / "clipboard.sqlite"; }
    fs::path state() const { return root / "state.json"; }

    std::optional<std::string> sourceOf(const std::string& text) { return recordedSource(database(), text, 15s); }

    // SIGTERM is an orderly quit: the report is written and the backend shut down.
    JSONValue quit() {
        shell->signal(SIGTERM);
        EXPECT_EQ(shell->waitExit(15s), std::optional<int>(0)) << shell->stderrText();
        return JSONValue::parse(readFile(state()));
    }

    PrivateBus bus;
    fs::path root;
    std::unique_ptr<BackendProcess> shell;
};

TEST_F(ClipboardWatchTest, TextCopiedByAnotherClientLandsInTheHistoryWithItsSource) {
    startShellAndBackend();
    const std::string copied = "剪贴板 e2e 文字 42";
    auto xclip = copyWithXclip(copied);
    EXPECT_EQ(sourceOf(copied), std::optional<std::string>("xclip")) << shell->stderrText();

    JSONValue report = quit();
    const JSONValue* changes = report.get("pasteboardChanges");
    ASSERT_TRUE(changes && changes->intValue());
    EXPECT_GE(*changes->intValue(), 1);
    const JSONValue* bundle = report.get({"modules", "clipboard", "bundle"});
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->boolValue(), false);  // the watcher alone did it
    endCopies();
    xclip.wait();
}

TEST_F(ClipboardWatchTest, ACopyMarkedSecretNeverLeavesTheCopyingProgram) {
    startShellAndBackend();
    const std::string secret = "hunter2-e2e-secret";
    BackendProcess manager({fs::path(ZENT_BIN_DIR) / "zent-clipboard-probe", {"4", secret, "x-kde-passwordManagerHint", "secret"}, {}},
                           nullptr);
    // The shell looked at the hint; give it time to do more if it were going to.
    ASSERT_TRUE(manager.waitForStderr("asked x-kde-passwordManagerHint", 15s)) << manager.stderrText() << shell->stderrText();
    std::this_thread::sleep_for(1s);
    EXPECT_EQ(manager.stderrText().find("asked text/plain"), std::string::npos) << manager.stderrText();
    manager.signal(SIGTERM);
    manager.waitExit(5s);

    // An ordinary copy afterwards is taken, named after the program that made it.
    const std::string visible = "after the secret";
    BackendProcess editor({fs::path(ZENT_BIN_DIR) / "zent-clipboard-probe", {"6", visible}, {}}, nullptr);
    std::optional<std::string> source = sourceOf(visible);
    ASSERT_TRUE(source) << shell->stderrText();
    EXPECT_NE(source->find("clipboard-probe"), std::string::npos) << *source;
    quit();

    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (item.is_regular_file()) {
            EXPECT_EQ(readFile(item.path()).find(secret), std::string::npos) << item.path();
        }
    }
}

// Nothing copied is lost to the shell's start: what the clipboard holds when it starts, and a
// copy made while the backend is still coming up, are recorded once it is up, each once.
TEST_F(ClipboardWatchTest, CopiesMadeBeforeTheBackendIsUpAreRecordedOnce) {
    const std::string before = "copied before the shell started";
    auto first = copyWithXclip(before);
    waitUntilHeld(before);
    startShellAndBackend();
    EXPECT_EQ(sourceOf(before), std::optional<std::string>("xclip")) << shell->stderrText();

    const std::string during = "copied while the backend starts";
    quit();
    startShell();
    auto second = copyWithXclip(during);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(database()); }, 15s)) << shell->stderrText();
    EXPECT_EQ(sourceOf(during), std::optional<std::string>("xclip")) << shell->stderrText();
    store::Database history(database(), [](std::string_view) {});
    auto rows = history.query("SELECT count(*) FROM entries WHERE text = ?1 OR text = ?2",
                              {store::sqlText(before), store::sqlText(during)});
    EXPECT_EQ(store::integerOf(rows[0][0]), std::optional<std::int64_t>(2));
    quit();
    endCopies();
    first.wait();
    second.wait();
}

// A busy owner may not list its formats the first time it is asked. Nothing of its copy is read
// before the list says whether it is secret: a secret one is never read, another one is kept.
TEST_F(ClipboardWatchTest, AnOwnerThatFirstDoesNotListItsFormatsIsVettedBeforeAnythingIsRead) {
    startShellAndBackend();
    struct Case {
        std::string text, hint;
        bool kept;
    };
    std::vector<std::future<ChildResult>> copies;
    for (const Case& copy : {Case{"slow-owner-e2e-secret", "secret", false}, Case{"slow owner, nothing secret", "-", true}}) {
        SCOPED_TRACE(copy.hint);
        BackendProcess owner({fs::path(ZENT_BIN_DIR) / "zent-slow-clipboard-owner", {"30", copy.text, copy.hint}, {}}, nullptr);
        ASSERT_TRUE(owner.waitForStderr("refused TARGETS", 15s)) << owner.stderrText() << shell->stderrText();
        if (copy.kept) {
            // The shell asks again and reads it.
            EXPECT_TRUE(sourceOf(copy.text)) << owner.stderrText() << shell->stderrText();
            continue;
        }
        ASSERT_TRUE(owner.waitForStderr("asked x-kde-passwordManagerHint", 15s)) << owner.stderrText() << shell->stderrText();
        // A copy made afterwards is recorded: by then the shell is done with the secret one.
        const std::string after = "after the slow secret";
        copies.push_back(copyWithXclip(after));
        ASSERT_EQ(sourceOf(after), std::optional<std::string>("xclip")) << shell->stderrText();
        EXPECT_FALSE(recordedSource(database(), copy.text, 0ms)) << shell->stderrText();
        EXPECT_EQ(owner.stderrText().find("asked UTF8_STRING"), std::string::npos) << owner.stderrText();
        EXPECT_EQ(owner.stderrText().find("asked text/plain"), std::string::npos) << owner.stderrText();
    }
    quit();
    endCopies();
    for (auto& xclip : copies) xclip.wait();
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        if (item.is_regular_file()) {
            EXPECT_EQ(readFile(item.path()).find("slow-owner-e2e-secret"), std::string::npos) << item.path();
        }
    }
}

}  // namespace
}  // namespace zent::shell
