// The whole shell in a GNOME session under XWayland, where no data control exists, with a
// stand-in for our GNOME Shell extension on a private bus: copies come through it to the
// history, a paste-write goes back through it, and a key it grabbed opens the history.
#include "PrivateBus.h"
#include "StandInGnomeExtension.h"

#include "ShellCore/BackendProcess.h"

#include "ZentBase/AtomicWrite.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;

// The stream is drained whole into a string, so the parser gets the bytes as they were written. A
// file that cannot be opened gives empty text instead of an error at this point, which is why the
// test waits for a dump to exist before reading it.
JSONValue readJSON(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return JSONValue::parse(text.str());
}

// A script step is a flat object. The elements of an initializer list are const, so the fields are
// copied into the object and only the finished object is moved.
JSONValue step(std::initializer_list<std::pair<const std::string, JSONValue>> fields) {
    JSONObject object;
    for (const auto& [key, value] : fields) object.set(key, value);
    return JSONValue(std::move(object));
}

// Waits with the stand-in answering the shell.
bool settle(const std::function<bool()>& condition, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < timeoutMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so a condition met by the last batch of events counts even if the time ran
    // out meanwhile.
    return condition();
}

TEST(GnomeShellEndToEnd, CopiesPasteWritesAndKeysGoThroughTheExtension) {
    // QCoreApplication keeps references to argc and argv, so both must live as long as it does.
    static int argc = 1;
    static char name[] = "GnomeShellEndToEndTests";
    static char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    PrivateBus bus;
    QDBusConnection extensionBus = QDBusConnection::connectToBus(QString::fromStdString(bus.address()), "extension");
    StandInExtension extension(extensionBus);
    ASSERT_TRUE(extension.enable());

    // The process id keeps parallel runs apart; clearing the folder first removes what an earlier
    // run with the same id left.
    fs::path root = fs::temp_directory_path() / ("zent-gnome-e2e-" + std::to_string(::getpid()));
    fs::remove_all(root);
    fs::create_directories(root);
    // Chinese next to ASCII makes a wrong text encoding show in the comparison.
    const std::string copied = "GNOME 扩展 e2e 3";
    // The two dumps also tell the test how far the script has come: it polls for their existence.
    fs::path closed = root / "closed.json", reopened = root / "reopened.json", script = root / "script.json";
    // The script starts with the shell, so its first step is already waiting when the test makes
    // the copy. Return must make the text leave the history window before the first dump is
    // written. The last wait can then be met only by the history opening again, which the test
    // brings about by pressing the grabbed key once that dump exists.
    JSONValue::Array steps = {
        step({{"step", "waitText"}, {"module", "clipboard"}, {"text", copied}, {"timeoutMs", 20000}}),
        step({{"step", "show"}, {"module", "clipboard"}, {"window", "history"}}),
        step({{"step", "waitText"}, {"module", "clipboard"}, {"window", "history"}, {"text", copied}}),
        step({{"step", "key"}, {"key", "Return"}}),
        step({{"step", "waitNoText"}, {"module", "clipboard"}, {"window", "history"}, {"text", copied}, {"timeoutMs", 10000}}),
        step({{"step", "dump"}, {"file", closed.string()}}),
        // Opened by the key the extension grabbed.
        step({{"step", "waitText"}, {"module", "clipboard"}, {"window", "history"}, {"text", copied}, {"timeoutMs", 20000}}),
        step({{"step", "dump"}, {"file", reopened.string()}}),
    };
    // Must be on disk before the shell starts, since the shell gets only its path.
    atomicWrite(JSONValue(steps).write({.pretty = true}), script);

    fs::path database = root / "data" / "zent" / "modules" / "clipboard" / "clipboard.sqlite";
    // Qt draws through X11 while the session variables say Wayland and GNOME. Both bus addresses
    // lead to the private bus and both XDG folders lie under root, keeping the run off the user's
    // own session and data.
    BackendProcess shell({fs::path(ZENT_BIN_DIR) / "zent-shell",
                          {"--manifest", (fs::path(ZENT_SOURCE_DIR) / "Modules/clipboard/manifest.json").string(), "--bin-dir",
                           ZENT_BIN_DIR, "--lib-dir", ZENT_LIB_DIR, "--hidden", "--script", script.string()},
                          {{"XDG_DATA_HOME", (root / "data").string()},
                           {"XDG_CONFIG_HOME", (root / "config").string()},
                           {"QT_QPA_PLATFORM", "xcb"},
                           {"XDG_SESSION_TYPE", "wayland"},
                           {"XDG_CURRENT_DESKTOP", "ubuntu:GNOME"},
                           {"DBUS_SESSION_BUS_ADDRESS", bus.address()},
                           {"DBUS_SYSTEM_BUS_ADDRESS", bus.address()}}},
                         [](const Frame&) {});
    // The extension is asked for its keys once the shell has found it; copies count once the
    // clipboard backend runs.
    ASSERT_TRUE(settle([&] { return extension.grabCalls > 0 && fs::exists(database); }, 20000)) << shell.stderrText();
    EXPECT_EQ(extension.grabbed.value("clipboard/toggleHistory"), "<Shift><Super>v");
    extension.copy({"text/plain;charset=utf-8", "UTF8_STRING"},
                   {{"text/plain;charset=utf-8", QString::fromStdString(copied).toUtf8()}});
    // The limit exceeds the 20 s and 10 s that two of the script's steps may take by themselves.
    ASSERT_TRUE(settle([&] { return fs::exists(closed); }, 40000)) << shell.stderrText();
    ASSERT_TRUE(settle([&] { return !extension.written.empty(); }, 5000)) << "Return wrote nothing through the extension";
    EXPECT_EQ(extension.written.back().first, "text/plain;charset=utf-8");
    EXPECT_EQ(extension.written.back().second.toStdString(), copied);
    JSONValue seen = readJSON(closed);
    const JSONValue* watch = seen.get({"capabilities", "clipboardWatch"});
    // A missing value becomes the empty string, which differs from the expected one and fails.
    EXPECT_EQ(watch && watch->stringValue() ? *watch->stringValue() : "", "gnome-extension");
    const JSONValue* note = seen.get({"capabilities", "clipboardNote"});
    // Here the empty string is expected, so a missing note becomes a question mark; otherwise its
    // absence would pass.
    EXPECT_EQ(note && note->stringValue() ? *note->stringValue() : "?", "");
    // The keys are the extension's to grab, in any window, and the page shows them working.
    const JSONValue* keysThrough = seen.get({"capabilities", "hotkeysThrough"});
    EXPECT_EQ(keysThrough && keysThrough->stringValue() ? *keysThrough->stringValue() : "", "gnome-extension");
    const JSONValue* keyProblem = seen.get({"hotkeys", "clipboard/toggleHistory", "problem"});
    // The field must be present and null: a missing one gives a null pointer and fails.
    EXPECT_TRUE(keyProblem && keyProblem->isNull()) << seen.write();

    extension.press("clipboard/toggleHistory");
    ASSERT_TRUE(settle([&] { return fs::exists(reopened); }, 30000)) << "the grabbed key did not open the history\n" << shell.stderrText();
    const JSONValue afterKey = readJSON(reopened);
    const JSONValue* pressed = afterKey.get({"actionsPressed", "hotkey:clipboard/toggleHistory"});
    // One press, one count: the script's own show step opened the history earlier and must not be
    // counted as the hotkey.
    EXPECT_TRUE(pressed && pressed->intValue() == 1);
    // The message is evaluated only on failure, so front() is never called on an empty list.
    EXPECT_TRUE(extension.wrongCalls.empty()) << extension.wrongCalls.front().toStdString();
    extension.disable();
    fs::remove_all(root);
}

}  // namespace
}  // namespace zent::shell
