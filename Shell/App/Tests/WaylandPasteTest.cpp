// The clipboard history in a headless sway session as a user has it: the shell on XWayland,
// foot in front, `zent-shell --action clipboard/toggleHistory` bound as a desktop shortcut
// would run it, Return in the history, and the entry pasted into foot by the shell's virtual
// keyboard once the focus is back there.
#include "HeadlessSway.h"
#include "WaitUntil.h"

#include "ZentBase/AtomicWrite.h"
#include "ZentProto/JSONValue.h"
#include "ZentTesting/TempFolder.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string fileText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

JSONValue step(std::initializer_list<std::pair<const std::string, JSONValue>> fields) {
    JSONObject object;
    for (const auto& [key, value] : fields) object.set(key, value);
    return JSONValue(std::move(object));
}

void makeApp() {
    static int argc = 1;
    static char name[] = "WaylandPasteTests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

// The environment the session's user starts the shell with; no desktop bus, so nothing of the
// machine's is reached.
QString shellEnvironment(const fs::path& home) {
    return QString("env HOME=%1 XDG_CONFIG_HOME=%1/config XDG_DATA_HOME=%1/data QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=wayland "
                   "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent ")
        .arg(QString::fromStdString(home.string()));
}

QString shellProgram() { return QString::fromStdString((fs::path(ZENT_BIN_DIR) / "zent-shell").string()); }

// Starts the shell with the clipboard module, running a script that dumps its state to `seen`
// once the history lists `copied`.
bool startShellAwaiting(HeadlessSway& sway, const fs::path& home, const std::string& copied, const fs::path& seen) {
    const fs::path script = home / "script.json";
    atomicWrite(JSONValue(JSONValue::Array{step({{"step", "waitText"}, {"module", "clipboard"}, {"text", copied}, {"timeoutMs", 20000}}),
                                           step({{"step", "dump"}, {"file", seen.string()}})})
                    .write(),
                script);
    // Written by the test, read by the session's user.
    fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    return sway.exec(shellEnvironment(home) + shellProgram() +
                     QString(" --manifest %1 --bin-dir %2 --lib-dir %3 --hidden --script %4 2> %5/shell.log")
                         .arg(QString::fromStdString((fs::path(ZENT_SOURCE_DIR) / "Modules/clipboard/manifest.json").string()),
                              ZENT_BIN_DIR, ZENT_LIB_DIR, QString::fromStdString(script.string()),
                              QString::fromStdString(home.string())));
}

TEST(WaylandPasteTest, TheActionOpensTheHistoryAndReturnPastesIntoFoot) {
    makeApp();
    if (auto why = HeadlessSway::unavailable()) GTEST_SKIP() << *why;
    for (const char* program : {"foot", "wl-copy", "Xwayland", "swaymsg"})
        if (QStandardPaths::findExecutable(program).isEmpty()) GTEST_SKIP() << program << " is not installed";
    testing::TempFolder folder("zent-wayland-paste");
    HeadlessSway sway(folder.path(), {.xwayland = true});
    const fs::path home = sway.userFolder("home");
    const fs::path pasted = home / "pasted.txt", copiedSeen = home / "copied.json";
    const std::string copied = "粘贴到 foot 7";

    // Whatever the terminal reads, at once, goes to the file.
    ASSERT_TRUE(sway.exec(QString("foot -a foot sh -c 'stty -icanon min 1; cat > %1'").arg(QString::fromStdString(pasted.string()))));
    // Copied while the shell is still starting: the history gets it once its backend is up.
    ASSERT_TRUE(startShellAwaiting(sway, home, copied, copiedSeen));
    ASSERT_NE(sway.startClient("wl-copy", {QString::fromStdString(copied)}), nullptr);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(copiedSeen); }, 30s)) << "the copy never reached the history\n"
                                                                        << fileText(home / "shell.log");

    // Foot in front, then the desktop shortcut's command.
    ASSERT_TRUE(waitUntil([&] {
        auto tree = sway.message({"-t", "get_tree"});
        return tree && tree->contains(R"("app_id": "foot")");
    }, 15s)) << "foot never came up";
    ASSERT_TRUE(sway.message({"[app_id=foot] focus"}));
    ASSERT_TRUE(sway.exec(shellEnvironment(home) + shellProgram() + " --action clipboard/toggleHistory"));
    ASSERT_TRUE(waitUntil([&] {
        auto tree = sway.message({"-t", "get_tree"});
        return tree && tree->contains("剪贴板历史");
    }, 15s)) << fileText(home / "shell.log");
    ASSERT_TRUE(sway.runClient(QString::fromStdString((fs::path(ZENT_BIN_DIR) / "zent-key-probe").string()), {"Return"}));
    ASSERT_TRUE(waitUntil([&] { return fileText(pasted) == copied; }, 10s))
        << "foot read \"" << fileText(pasted) << "\"\n" << fileText(home / "shell.log");
}

// What the clipboard holds when the shell starts goes into the history as a copy would.
TEST(WaylandPasteTest, WhatTheClipboardHoldsAtStartReachesTheHistory) {
    makeApp();
    if (auto why = HeadlessSway::unavailable()) GTEST_SKIP() << *why;
    for (const char* program : {"wl-copy", "wl-paste", "Xwayland"})
        if (QStandardPaths::findExecutable(program).isEmpty()) GTEST_SKIP() << program << " is not installed";
    testing::TempFolder folder("zent-wayland-held");
    HeadlessSway sway(folder.path(), {.xwayland = true});
    const fs::path home = sway.userFolder("home");
    const fs::path seen = home / "seen.json";
    const std::string copied = "启动前复制 3";
    ASSERT_NE(sway.startClient("wl-copy", {QString::fromStdString(copied)}), nullptr);
    ASSERT_TRUE(waitUntil([&] {
        auto held = sway.runClient("wl-paste", {"--no-newline"});
        return held && held->toStdString() == copied;
    }, 10s));
    ASSERT_TRUE(startShellAwaiting(sway, home, copied, seen));
    EXPECT_TRUE(waitUntil([&] { return fs::exists(seen); }, 30s)) << "the copy never reached the history\n"
                                                                  << fileText(home / "shell.log");
}

}  // namespace
}  // namespace zent::shell
