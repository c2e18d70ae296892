#pragma once
#include <filesystem>
#include <string>

namespace zent::shell {

// Where the shell keeps things, by the XDG base directory rules.
struct ShellPaths {
    std::filesystem::path configDir;  // $XDG_CONFIG_HOME/zent
    std::filesystem::path dataRoot;   // $XDG_DATA_HOME/zent

    static ShellPaths fromEnvironment();
    // $XDG_DATA_HOME/zent/modules/<id>/, created when missing. Throws for an id that could
    // leave the folder (a slash, "..").
    std::filesystem::path moduleDataDir(const std::string& moduleID) const;
    std::filesystem::path settingsFile() const { return configDir / "settings.json"; }
    std::filesystem::path shellSettingsFile() const { return configDir / "shell.json"; }
    std::filesystem::path spoolDir() const;  // pasteboard images on their way to a backend
};

}  // namespace zent::shell
