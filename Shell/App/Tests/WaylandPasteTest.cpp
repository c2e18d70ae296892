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

TEST(WaylandPasteTest, TheActionOpensTheHistoryAndReturnPastesIntoFoot) {
    static int argc = 1;
    static char name[] = "WaylandPasteTests";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    if (auto why = HeadlessSway::unavailable()) GTEST_SKIP() << *why;
    for (const char* program : {"foot", "wl-copy", "Xwayland", "swaymsg"})
        if (QStandardPaths::findExecutable(program).isEmpty()) GTEST_SKIP() << program << " is not installed";
    testing::TempFolder folder("zent-wayland-paste");
    HeadlessSway sway(folder.path(), {.xwayland = true});
    const fs::path home = sway.userFolder("home");
    const fs::path pasted = home / "pasted.txt", copiedSeen = home / "copied.json", script = home / "script.json";
    const std::string copied = "粘贴到 foot 7";

    // Whatever the terminal reads, at once, goes to the file.
    ASSERT_TRUE(sway.exec(QString("foot -a foot sh -c 'stty -icanon min 1; cat > %1'").arg(QString::fromStdString(pasted.string()))));
    atomicWrite(JSONValue(JSONValue::Array{step({{"step", "waitText"}, {"module", "clipboard"}, {"text", copied}, {"timeoutMs", 20000}}),
                                           step({{"step", "dump"}, {"file", copiedSeen.string()}})})
                    .write(),
                script);
    // Written by the test, read by the session's user.
    fs::permissions(script, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    // The shell as the session's user starts it; no desktop bus, so nothing of the machine's is reached.
    const QString environment =
        QString("env HOME=%1 XDG_CONFIG_HOME=%1/config XDG_DATA_HOME=%1/data QT_QPA_PLATFORM=xcb XDG_SESSION_TYPE=wayland "
                "DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent DBUS_SYSTEM_BUS_ADDRESS=unix:path=/nonexistent ")
            .arg(QString::fromStdString(home.string()));
    const QString shell = QString::fromStdString((fs::path(ZENT_BIN_DIR) / "zent-shell").string());
    ASSERT_TRUE(sway.exec(environment + shell +
                          QString(" --manifest %1 --bin-dir %2 --lib-dir %3 --hidden --script %4 2> %5/shell.log")
                              .arg(QString::fromStdString((fs::path(ZENT_SOURCE_DIR) / "Modules/clipboard/manifest.json").string()),
                                   ZENT_BIN_DIR, ZENT_LIB_DIR, QString::fromStdString(script.string()),
                                   QString::fromStdString(home.string()))));
    // The watch starts with the backend; a copy before that would be missed.
    const fs::path database = home / "data" / "zent" / "modules" / "clipboard" / "clipboard.sqlite";
    ASSERT_TRUE(waitUntil([&] { return fs::exists(database); }, 15s)) << fileText(home / "shell.log");
    ASSERT_NE(sway.startClient("wl-copy", {QString::fromStdString(copied)}), nullptr);
    ASSERT_TRUE(waitUntil([&] { return fs::exists(copiedSeen); }, 30s)) << "the copy never reached the history\n"
                                                                        << fileText(home / "shell.log");

    // Foot in front, then the desktop shortcut's command.
    ASSERT_TRUE(sway.message({"[app_id=foot] focus"}));
    ASSERT_TRUE(sway.exec(environment + shell + " --action clipboard/toggleHistory"));
    ASSERT_TRUE(waitUntil([&] {
        auto tree = sway.message({"-t", "get_tree"});
        return tree && tree->contains("剪贴板历史");
    }, 15s)) << fileText(home / "shell.log");
    ASSERT_TRUE(sway.runClient(QString::fromStdString((fs::path(ZENT_BIN_DIR) / "zent-key-probe").string()), {"Return"}));
    ASSERT_TRUE(waitUntil([&] { return fileText(pasted) == copied; }, 10s))
        << "foot read \"" << fileText(pasted) << "\"\n" << fileText(home / "shell.log");
}

}  // namespace
}  // namespace zent::shell
