// Where nothing can send paste keys to the window in front (a Wayland session, here as the
// shell under XWayland sees it), Return in the clipboard history still copies the entry, closes
// the history and tells the user to paste it themselves: the whole shell with the real backend
// and bundle on a private X server, xclip as the other application.
#include "PrivateBus.h"
#include "WaitUntil.h"

#include "ShellCore/BackendProcess.h"

#include "ZentBase/AtomicWrite.h"
#include "ZentBase/ChildProcess.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <future>
#include <sstream>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

JSONValue readJSON(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return JSONValue::parse(text.str());
}

JSONValue step(std::initializer_list<std::pair<const std::string, JSONValue>> fields) {
    JSONObject object;
    for (const auto& [key, value] : fields) object.set(key, value);
    return JSONValue(std::move(object));
}

TEST(PasteFallbackTest, ReturnWithoutAPasteMechanismCopiesClosesTheHistoryAndSaysHowToPaste) {
    if (!findProgram("xclip")) GTEST_SKIP() << "xclip is not installed";
    PrivateBus bus;
    fs::path root = fs::temp_directory_path() / ("zent-pastefallback-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    const std::string copied = "粘贴退路 fallback 7";
    fs::path state = root / "state.json", closed = root / "closed.json", script = root / "script.json";
    JSONValue::Array steps = {
        step({{"step", "waitText"}, {"module", "clipboard"}, {"text", copied}, {"timeoutMs", 20000}}),
        step({{"step", "show"}, {"module", "clipboard"}, {"window", "history"}}),
        step({{"step", "waitText"}, {"module", "clipboard"}, {"window", "history"}, {"text", copied}}),
        step({{"step", "key"}, {"key", "Return"}}),
        step({{"step", "waitNoText"}, {"module", "clipboard"}, {"window", "history"}, {"text", copied}, {"timeoutMs", 10000}}),
        step({{"step", "dump"}, {"file", closed.string()}}),
    };
    atomicWrite(JSONValue(steps).write({.pretty = true}), script);

    fs::path database = root / "data" / "zent" / "modules" / "clipboard" / "clipboard.sqlite";
    BackendProcess shell({fs::path(ZENT_BIN_DIR) / "zent-shell",
                          {"--manifest", (fs::path(ZENT_SOURCE_DIR) / "Modules/clipboard/manifest.json").string(), "--bin-dir",
                           ZENT_BIN_DIR, "--lib-dir", ZENT_LIB_DIR, "--hidden", "--script", script.string(), "--dump-state",
                           state.string()},
                          {{"XDG_DATA_HOME", (root / "data").string()},
                           {"XDG_CONFIG_HOME", (root / "config").string()},
                           {"QT_QPA_PLATFORM", "xcb"},
                           // X11 in a Wayland session: paste keys would reach the last X11 window, not the one in front.
                           {"XDG_SESSION_TYPE", "wayland"},
                           {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                           {"DBUS_SYSTEM_BUS_ADDRESS", bus.address()}}},
                         [](const Frame&) {});
    // The watcher starts with the backend; a copy before that would be missed.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(database); }, 15s)) << shell.stderrText();
    auto copier = std::async(std::launch::async, [&] {
        ChildOptions options;
        options.timeout = 5s;
        options.input = copied;
        return runChild({"xclip", "-selection", "clipboard", "-quiet"}, options);
    });
    ASSERT_TRUE(waitUntil([&] { return fs::exists(closed); }, 40s)) << "the history stayed open\n" << shell.stderrText();
    copier.wait();

    JSONValue seen = readJSON(closed);
    const JSONValue* toasts = seen.get("toasts");
    ASSERT_TRUE(toasts && toasts->arrayValue());
    ASSERT_EQ(toasts->arrayValue()->size(), 1u);
    const std::string* toast = toasts->arrayValue()->front().stringValue();
    ASSERT_TRUE(toast);
    EXPECT_EQ(*toast, "已复制,按 Ctrl+V 粘贴");
    EXPECT_EQ(seen.get({"modules", "clipboard", "texts", "windows", "history"}), nullptr);
    EXPECT_EQ(seen.get({"capabilities", "canPaste"}) ? seen.get({"capabilities", "canPaste"})->boolValue() : std::nullopt,
              std::optional<bool>(false));
    ChildOptions options;
    options.timeout = 3s;
    ChildResult held = runChild({"xclip", "-o", "-selection", "clipboard", "-t", "UTF8_STRING"}, options);
    EXPECT_EQ(held.out, copied) << "the entry is on the clipboard to paste by hand";

    shell.signal(SIGTERM);
    EXPECT_EQ(shell.waitExit(15s), std::optional<int>(0)) << shell.stderrText();
    EXPECT_EQ(shell.stderrText().find("zent-shell: paste: "), std::string::npos) << "no paste is tried";
    fs::remove_all(root);
}

}  // namespace
}  // namespace zent::shell
