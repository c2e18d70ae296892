// `cmake --install` into a fresh prefix gives a shell that finds every module there by itself:
// no --modules, no --bin-dir, no source tree.
#include "WaitUntil.h"

#include "ShellCore/BackendProcess.h"

#include "ZentBase/ChildProcess.h"
#include "ZentProto/JSONValue.h"
#include "ZentTesting/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

TEST(InstallTest, TheInstalledShellRunsEveryModuleFromThePrefix) {
    testing::TempFolder root;
    fs::path prefix = root / "prefix";
    ChildOptions options;
    options.timeout = 120s;
    ChildResult installed = runChild({ZENT_CMAKE, "--install", ZENT_BUILD_DIR, "--prefix", prefix.string()}, options);
    // Everything below reads the prefix, so a failed install ends the test here with the
    // installer's own output.
    ASSERT_EQ(installed.exitStatus, 0) << installed.out << installed.err;

    // One path for each kind of thing installed: programs, desktop entries, a manifest, backends,
    // loadable libraries and the GNOME extension. EXPECT keeps the loop going, so one run names
    // every file that is absent.
    for (const char* file : {"bin/zent-shell", "share/applications/zent-shell.desktop", "share/zent/autostart/zent-shell.desktop",
                             "share/zent/modules/clipboard/manifest.json", "libexec/zent/zent-mod-clipboard", "libexec/zent/zent-ocr-engine.so",
                             "libexec/zent/zent-screenshot-recognition.so", "libexec/zent/zent-lanshare-bonjour.so",
                             "libexec/zent/zent-lanshare-thumbnails.so", "libexec/zent/zent-clipboard-images.so",
                             "libexec/zent/zent-sysmon-helper", "libexec/zent/zent-http", "libexec/zent/zent-calendar-icon",
                             "share/gnome-shell/extensions/zent-shell@zent.org/extension.js",
                             "share/gnome-shell/extensions/zent-shell@zent.org/metadata.json"})
        EXPECT_TRUE(fs::exists(prefix / file)) << file;
    // The autostart entry must name the program by its full path in this prefix. The newline in
    // the searched text pins the end of the line, so an extra argument after --hidden would fail
    // too.
    std::string desktop = testing::TempFolder::readFile(prefix / "share/zent/autostart/zent-shell.desktop");
    EXPECT_NE(desktop.find("Exec=" + (prefix / "bin/zent-shell").string() + " --hidden\n"), std::string::npos) << desktop;

    // No --modules, --bin-dir or --lib-dir: it finds everything from where it lies.
    fs::path state = root / "state.json";
    // Configuration and data go to the temporary root, so the settings of whoever runs the test
    // play no part; the offscreen platform needs no display.
    BackendProcess shell({prefix / "bin/zent-shell",
                          {"--snapshot", (root / "panel.png").string(), "--dump-state", state.string()},
                          {{"QT_QPA_PLATFORM", "offscreen"},
                           {"XDG_CONFIG_HOME", (root / "config").string()},
                           {"XDG_DATA_HOME", (root / "data").string()},
                           {"DBUS_SESSION_BUS_ADDRESS", "disabled:"}}},
                         nullptr);
    // The report is read only after the shell has ended with 0, so it can't be caught half
    // written.
    ASSERT_EQ(shell.waitExit(60s), std::optional<int>(0)) << shell.stderrText();
    JSONValue report = JSONValue::parse(testing::TempFolder::readFile(state));
    const JSONValue* modules = report.get("modules");
    ASSERT_TRUE(modules && modules->objectValue());
    std::size_t manifests = 0;
    // is_directory() adds 1 for a folder and 0 for anything else, which gives the number of
    // installed modules to hold against the report.
    for (const auto& item : fs::directory_iterator(prefix / "share/zent/modules")) manifests += item.is_directory();
    EXPECT_EQ(modules->objectValue()->size(), manifests);
    // Equal counts alone would also pass with hardly any modules installed, so there is a floor as
    // well.
    EXPECT_GE(manifests, 10u);
    for (const auto& [id, module] : *modules->objectValue()) {
        EXPECT_EQ(*module.get("bundle"), JSONValue(true)) << id;
        // A backend not found is down at once; a slow machine may still see one starting.
        const std::string* state = module.get("state")->stringValue();
        // stringValue() gives a pointer that is null when the state is not a string, so it is
        // checked before it is read.
        ASSERT_TRUE(state) << id;
        EXPECT_TRUE(*state == "up" || *state == "starting") << id << ": " << *state << "\n" << shell.stderrText();
    }
}

}  // namespace
}  // namespace zent::shell
