#pragma once
// Finds the modules: each manifest.json with the folders where its backend program and its
// bundle are to be found.
#include "ZentProto/Manifest.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zent::shell {

struct ModuleEntry {
    ModuleManifest manifest;
    std::filesystem::path manifestFile;
    std::optional<std::filesystem::path> executable;  // the backend, when it is built
    std::optional<std::filesystem::path> bundle;      // the UI plug-in, when it is built
    std::string refused;  // why the shell starts neither backend nor bundle; "" when it does
};

class ModuleCatalog {
public:
    // Programs are looked up in binDir, bundles (lib<name>.so) in libDir.
    ModuleCatalog(std::filesystem::path binDir, std::filesystem::path libDir);

    // Reads <folder>/*/manifest.json, in name order. Unreadable manifests are reported on
    // stderr and skipped; a second module with an id already known is skipped too.
    void addModulesIn(const std::filesystem::path& folder);
    // Reads one manifest; throws when it does not read.
    void addManifest(const std::filesystem::path& manifestFile);
    // Marks refused each module whose minShell is above this shell's version.
    void checkShellVersion(std::string_view shellVersion);

    const std::vector<ModuleEntry>& entries() const { return entries_; }
    const ModuleEntry* find(const std::string& moduleID) const;

private:
    std::optional<std::filesystem::path> program(const std::string& exec) const;
    std::optional<std::filesystem::path> library(const std::string& bundle) const;

    std::filesystem::path binDir_;
    std::filesystem::path libDir_;
    std::vector<ModuleEntry> entries_;
};

}  // namespace zent::shell
