// The shell asks Qt for its own event loop unless a GTK platform theme may need GLib's, or the
// user chose; the choice stays the shell's own.
#include "EventLoopChoice.h"

#include "ShellCore/OwnVariables.h"

#include "ZentTesting/ScopedVariable.h"
#include "ZentTesting/TempFolder.h"

#include <QDir>
#include <QLibraryInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

std::optional<std::string> variable(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(EventLoopChoice, QtsOwnLoopUnlessAGtkThemeIsInstalledOrTheUserChose) {
    const QString own = QLibraryInfo::path(QLibraryInfo::PluginsPath);
    for (const QString& folder : {own, QString(own).replace("qt6", "qt5")})
        if (!QDir(folder + "/platformthemes").entryList({"*gtk*"}, QDir::Files).isEmpty())
            GTEST_SKIP() << "Qt's own plug-ins hold a GTK theme here";
    struct Case {
        const char* name;
        const char* pluginFile;               // in QT_PLUGIN_PATH's folder; null for none
        std::optional<std::string> userSaid;  // QT_NO_GLIB as the user left it
        bool asked;
    } cases[] = {
        {"no theme", nullptr, std::nullopt, true},
        {"a theme without GTK", "platformthemes/libqxdgdesktopportal.so", std::nullopt, true},
        {"the GTK theme", "platformthemes/libqgtk3.so", std::nullopt, false},
        {"the user's GLib loop", nullptr, std::string(), false},
        {"the user's own loop", nullptr, std::string("1"), false},
    };
    for (const Case& c : cases) {
        zent::testing::TempFolder plugins("zent-plugins");
        if (c.pluginFile) {
            std::filesystem::create_directories((plugins / c.pluginFile).parent_path());
            std::ofstream(plugins / c.pluginFile) << "not a library";
        }
        zent::testing::ScopedVariable path("QT_PLUGIN_PATH", plugins.path().string());
        zent::testing::ScopedVariable noGlib("QT_NO_GLIB", c.userSaid.value_or(""));
        if (!c.userSaid) ::unsetenv("QT_NO_GLIB");

        EXPECT_EQ(zent::shell::preferQtEventLoop(), c.asked) << c.name;
        EXPECT_EQ(variable("QT_NO_GLIB"), c.asked ? std::optional<std::string>("1") : c.userSaid) << c.name;
        // The shell's own choice, not the children's; once made it stays made for the process.
        if (c.asked) {
            const std::vector<std::string> children = zent::shell::environmentForChildren();
            EXPECT_EQ(std::find(children.begin(), children.end(), "QT_NO_GLIB=1"), children.end()) << c.name;
        }
    }
}

}  // namespace
