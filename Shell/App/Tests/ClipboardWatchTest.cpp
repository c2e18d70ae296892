// Text copied by another X client reaches the clipboard history through the shell's watcher:
// zent-shell with the clipboard module only (no bundle), xclip as the other client, and the
// backend's own database as the witness.
#include "WaitUntil.h"

#include "ShellCore/BackendProcess.h"

#include "ZentModuleRuntime/ChildProcess.h"
#include "ZentStore/Database.h"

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

TEST(ClipboardWatchTest, TextCopiedByAnotherClientLandsInTheHistory) {
    if (!findProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
    fs::path root = fs::temp_directory_path() / ("zent-clipwatch-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root / "no-bundles");
    fs::path database = root / "data" / "zent" / "modules" / "clipboard" / "clipboard.sqlite";
    fs::path state = root / "state.json";

    BackendProcess shell({fs::path(ZENT_BIN_DIR) / "zent-shell",
                          {"--manifest", (fs::path(ZENT_SOURCE_DIR) / "Modules/clipboard/manifest.json").string(),
                           "--bin-dir", ZENT_BIN_DIR, "--lib-dir", (root / "no-bundles").string(), "--hidden",
                           "--dump-state", state.string()},
                          {{"XDG_DATA_HOME", (root / "data").string()},
                           {"XDG_CONFIG_HOME", (root / "config").string()},
                           {"QT_QPA_PLATFORM", "xcb"}}},
                         [](const Frame&) {});
    // The backend creates its database when it comes up; changes before that would be missed.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(database); }, 15s)) << shell.stderrText();
    std::this_thread::sleep_for(300ms);

    const std::string copied = "剪贴板 e2e 文字 42";
    // xclip serves the selection until it is killed; the shell has read it long before.
    auto xclip = std::async(std::launch::async, [&] {
        ChildOptions options;
        options.timeout = 6s;
        options.input = copied;
        return runChild({"xclip", "-selection", "clipboard", "-quiet"}, options);
    });

    store::Database history(database, [](std::string_view) {});
    bool landed = waitUntil([&] { return history.count("SELECT COUNT(*) FROM entries WHERE kind = 'text' AND text = ?1",
                                                       {store::sqlText(copied)}) == 1; },
                            15s);
    EXPECT_TRUE(landed) << shell.stderrText();

    // SIGTERM is an orderly quit: the report is written and the backend shut down.
    shell.signal(SIGTERM);
    EXPECT_EQ(shell.waitExit(15s), std::optional<int>(0)) << shell.stderrText();
    std::ifstream in(state);
    std::stringstream text;
    text << in.rdbuf();
    JSONValue report = JSONValue::parse(text.str());
    const JSONValue* changes = report.get("pasteboardChanges");
    ASSERT_TRUE(changes && changes->intValue());
    EXPECT_GE(*changes->intValue(), 1);
    const JSONValue* bundle = report.get({"modules", "clipboard", "bundle"});
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->boolValue(), false);  // the watcher alone did it

    xclip.wait();
    fs::remove_all(root);
}

}  // namespace
}  // namespace zent::shell
