#pragma once
// The folder being shared, and the one rule that keeps every request inside it: a path is
// resolved and opened in one step beneath the folder, so a link or ".." can never lead out and
// nothing can be swapped between checking and opening. Hidden names (a component starting
// with ".") stay private, whether asked for directly or reached through a link.
#include "lanshare/Core/FileHandle.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace lanshare {

struct OpenedPath {
    FileHandle file;
    std::string realPath;  // where it turned out to be, links inside the folder resolved
};

class SharedFolder {
public:
    // The real path of the folder, or the path as given when it does not resolve (missing).
    explicit SharedFolder(const std::filesystem::path& folder);

    const std::string& rootPath() const { return rootPath_; }

    // Opens a decoded path relative to the folder with `flags` (O_CLOEXEC is added), when it
    // exists beneath the folder and no component of the asked or the real path is hidden.
    // Links that stay inside are followed; ones that lead out, and magic links, are refused.
    std::optional<OpenedPath> open(std::string_view relativePath, int flags) const;

    // The real path that open would reach, or nothing.
    std::optional<std::string> resolve(std::string_view relativePath) const;

private:
    bool contains(const std::string& realPath) const;

    std::string rootPath_;
};

// True when some component of the relative path starts with "." ("." and ".." included).
bool hasHiddenComponent(std::string_view relativePath);

}  // namespace lanshare
