#pragma once
// The folder being shared, and the one rule that keeps every request inside it.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lanshare {

class SharedFolder {
public:
    // The real path of the folder, or the path as given when it does not resolve (missing).
    explicit SharedFolder(const std::filesystem::path& folder);

    const std::string& rootPath() const { return rootPath_; }

    // A decoded path relative to the folder to its real path, when that exists and lies inside
    // the folder. ".." and symbolic links are resolved first, so neither can lead outside; links
    // that stay inside are followed.
    std::optional<std::string> resolve(std::string_view relativePath) const;

private:
    bool contains(const std::string& realPath) const;

    std::string rootPath_;
};

}  // namespace lanshare
