#pragma once
// Where an installed zent-shell finds the modules: the folders `cmake --install` fills, at
// fixed places relative to the shell's own. Run from the build tree there are none of these.
#include <filesystem>
#include <optional>

namespace zent::shell {

struct InstalledLayout {
    std::filesystem::path modules;   // <id>/manifest.json
    std::filesystem::path backends;
    std::filesystem::path bundles;
};

std::optional<InstalledLayout> installedLayout(const std::filesystem::path& programDir);

}  // namespace zent::shell
