/*
 * Splits, joins and normalises slash-separated paths. Most of it is plain text work that asks the
 * system only for the current folder, when a path is relative; the two link functions ask realpath
 * what is on the disk and fall back to text where it fails.
 */
#include "ZentBase/PathNames.h"

#include <climits>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace zent {

std::vector<std::string> pathComponents(std::string_view path) {
    std::vector<std::string> parts;
    std::size_t i = 0;
    while (i < path.size()) {
        std::size_t j = path.find('/', i);
        if (j == std::string_view::npos) j = path.size();
        // Empty pieces are dropped, so "//a//b/" gives "a" and "b".
        if (j > i) parts.emplace_back(path.substr(i, j - i));
        i = j + 1;
    }
    return parts;
}

std::string lastComponent(std::string_view path) {
    auto parts = pathComponents(path);
    // "/a/b/" gives "b", "/" gives "/" and an empty path stays empty.
    return parts.empty() ? std::string(path.empty() ? "" : "/") : parts.back();
}

std::string joinPath(const std::string& folder, std::string_view name) {
    if (folder.empty()) return std::string(name);
    if (folder.back() == '/') return folder + std::string(name);
    return folder + "/" + std::string(name);
}

namespace {

std::string joinComponents(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += "/" + p;
    return out.empty() ? "/" : out;
}

std::string currentFolder() {
    char buffer[PATH_MAX];
    return ::getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

}  // namespace

std::string standardizePath(std::string_view path) {
    std::string absolute = !path.empty() && path.front() == '/' ? std::string(path) : joinPath(currentFolder(), path);
    std::vector<std::string> out;
    for (auto& part : pathComponents(absolute)) {
        if (part == ".") continue;
        // Taken off as text, without following links: "/a/link/../b" becomes "/a/b" wherever the
        // link leads. At the root it has no effect, so "/../a" is "/a".
        if (part == "..") {
            if (!out.empty()) out.pop_back();
            continue;
        }
        out.push_back(std::move(part));
    }
    return joinComponents(out);
}

std::string resolveLinks(const std::string& path) {
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    // A path that cannot be resolved, such as a missing one, comes back unchanged.
    return resolved ? std::string(resolved.get()) : path;
}

std::string resolveExistingPrefix(const std::string& path) {
    auto parts = pathComponents(standardizePath(path));
    // Tries the longest prefix first. keep starts one too high because the test lowers it before
    // use, which lets it reach 0, the root, without wrapping round.
    for (std::size_t keep = parts.size() + 1; keep-- > 0;) {
        std::vector<std::string> head(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(keep));
        std::string prefix = joinComponents(head);
        std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(prefix.c_str(), nullptr), &std::free);
        if (!resolved) continue;
        std::string out = resolved.get();
        // The missing tail is put back as text: if "/tmp" links to "/data/tmp" and holds no "x",
        // "/tmp/x/y" becomes "/data/tmp/x/y".
        for (std::size_t i = keep; i < parts.size(); ++i) out = joinPath(out, parts[i]);
        return out;
    }
    return standardizePath(path);
}

}  // namespace zent
