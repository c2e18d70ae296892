#pragma once
// One real backend on its own data folder under a scratch root, with home and XDG folders there too.
#include "ShellTestHost/FakeShell.h"

#include <filesystem>
#include <string>

namespace zent::testing {

inline shell::FakeShell::Options backendOptions(const std::filesystem::path& root, const std::string& module) {
    shell::FakeShell::Options options;
    options.executable = std::filesystem::path(ZENT_BIN_DIR) / ("zent-mod-" + module);
    options.dataDir = root / "modules" / module;
    options.environment["HOME"] = (root / "home").string();
    options.environment["XDG_DATA_HOME"] = (root / "xdg").string();
    std::filesystem::create_directories(options.dataDir);
    return options;
}

}  // namespace zent::testing
