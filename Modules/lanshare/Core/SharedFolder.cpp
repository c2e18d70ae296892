#include "lanshare/Core/SharedFolder.h"

#include <cstdlib>
#include <memory>

namespace lanshare {
namespace {

std::optional<std::string> realPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

}  // namespace

SharedFolder::SharedFolder(const std::filesystem::path& folder)
    : rootPath_(realPath(folder.string()).value_or(folder.string())) {}

bool SharedFolder::contains(const std::string& path) const {
    if (path == rootPath_) return true;
    // Sharing "/" itself: its prefix already ends with the separator.
    const std::string prefix = rootPath_.ends_with('/') ? rootPath_ : rootPath_ + "/";
    return path.starts_with(prefix);
}

std::optional<std::string> SharedFolder::resolve(std::string_view relativePath) const {
    while (relativePath.starts_with('/')) relativePath.remove_prefix(1);
    while (relativePath.ends_with('/')) relativePath.remove_suffix(1);
    // An embedded NUL would make the system call see a shorter path than the one checked.
    if (relativePath.find('\0') != std::string_view::npos) return std::nullopt;
    const std::string candidate = relativePath.empty() ? rootPath_ : rootPath_ + "/" + std::string(relativePath);
    std::optional<std::string> resolved = realPath(candidate);
    if (!resolved || !contains(*resolved)) return std::nullopt;
    return resolved;
}

}  // namespace lanshare
