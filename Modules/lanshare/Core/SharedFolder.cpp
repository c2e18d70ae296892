/*
 * Turns a path from a request into an open descriptor beneath the shared folder, or into nothing.
 * The constructor fixes the folder's real path; open then cleans the asked path, opens it through
 * openat2 or the component walk, and asks the kernel where the descriptor ended up before handing
 * it out. That last check is a plain text comparison with rootPath_, so it holds only while both
 * sides are resolved paths.
 */
#include "lanshare/Core/SharedFolder.h"

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace lanshare {
namespace {

std::optional<std::string> realPath(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), std::free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

std::optional<std::string> pathOfDescriptor(int fd) {
    char link[PATH_MAX];
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(proc.c_str(), link, sizeof link);
    // readlink cuts a long target without saying so, so a completely filled buffer counts as
    // failure.
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof link)) return std::nullopt;
    return std::string(link, static_cast<std::size_t>(length));
}

// Kernels before 5.6 have no openat2: each component is opened without following links, which
// refuses links that would have stayed inside too, but never leads out.
int walkBeneath(int root, const std::string& relative, int flags) {
    // Works on a duplicate, so replacing the handle on the way down leaves the caller's root open.
    // For "a/b/c.txt" it steps into a, then b, and opens c.txt with the caller's flags.
    FileHandle folder(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    std::size_t start = 0;
    while (folder) {
        const std::size_t slash = relative.find('/', start);
        const std::string name = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (slash == std::string::npos) return ::openat(folder.get(), name.c_str(), flags | O_NOFOLLOW);
        folder = FileHandle(::openat(folder.get(), name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        start = slash + 1;
    }
    return -1;
}

int openBeneath(int root, const std::string& relative, int flags) {
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, root, relative.c_str(), &how, sizeof how);
    // ENOSYS comes from a kernel without the call, and EPERM is what some sandbox filters answer
    // in its place. Other errors are a real refusal and must not get a second try through the
    // walk.
    if (fd >= 0 || (errno != ENOSYS && errno != EPERM)) return static_cast<int>(fd);
    return walkBeneath(root, relative, flags);
}

}  // namespace

bool hasHiddenComponent(std::string_view relativePath) {
    std::size_t start = 0;
    while (start <= relativePath.size()) {
        std::size_t slash = relativePath.find('/', start);
        if (slash == std::string_view::npos) slash = relativePath.size();
        // Empty components are passed over: in "a//.b" the dot is found at index 3.
        if (slash > start && relativePath[start] == '.') return true;
        start = slash + 1;
    }
    return false;
}

SharedFolder::SharedFolder(const std::filesystem::path& folder)
    : rootPath_(realPath(folder.string()).value_or(folder.string())) {}

bool SharedFolder::contains(const std::string& path) const {
    if (path == rootPath_) return true;
    // Sharing "/" itself: its prefix already ends with the separator.
    const std::string prefix = rootPath_.ends_with('/') ? rootPath_ : rootPath_ + "/";
    // The separator in the prefix keeps "/srv/share2" from counting as inside "/srv/share".
    return path.starts_with(prefix);
}

std::optional<OpenedPath> SharedFolder::open(std::string_view relativePath, int flags) const {
    // An embedded NUL would make the system call see a shorter path than the one checked.
    if (relativePath.find('\0') != std::string_view::npos || hasHiddenComponent(relativePath)) return std::nullopt;
    // Rebuilt without empty components, so "/a//b/" becomes "a/b": a leading slash would make the
    // path absolute, which RESOLVE_BENEATH refuses, and the walk cannot open an empty name.
    std::string relative;
    for (std::size_t start = 0; start < relativePath.size();) {
        std::size_t slash = relativePath.find('/', start);
        if (slash == std::string_view::npos) slash = relativePath.size();
        if (slash > start) {
            if (!relative.empty()) relative += '/';
            relative += relativePath.substr(start, slash - start);
        }
        start = slash + 1;
    }
    // Set after the hidden check, which would turn "." away.
    if (relative.empty()) relative = ".";

    FileHandle root(::open(rootPath_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!root) return std::nullopt;
    // openat2 refuses flags that mean nothing with O_PATH, O_NOCTTY among them.
    FileHandle file(openBeneath(root.get(), relative, flags | O_CLOEXEC | ((flags & O_PATH) ? 0 : O_NOCTTY)));
    if (!file) return std::nullopt;
    // A link inside may still point at a hidden name inside: the real path is checked too.
    std::optional<std::string> real = pathOfDescriptor(file.get());
    if (!real || !contains(*real)) return std::nullopt;
    // Looks only at what follows rootPath_, so a share that itself lies under a hidden folder
    // still works.
    if (real->size() > rootPath_.size() && hasHiddenComponent(std::string_view(*real).substr(rootPath_.size())))
        return std::nullopt;
    return OpenedPath{std::move(file), std::move(*real)};
}

std::optional<std::string> SharedFolder::resolve(std::string_view relativePath) const {
    std::optional<OpenedPath> opened = open(relativePath, O_PATH);
    if (!opened) return std::nullopt;
    return std::move(opened->realPath);
}

}  // namespace lanshare
