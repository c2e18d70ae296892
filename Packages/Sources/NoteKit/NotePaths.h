#pragma once
// Path and name rules of the note store. None of these touch store state; the `relative`
// family decides whether a path may be read or written at all.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace note {

std::vector<std::string> pathComponents(std::string_view path);
std::string lastComponent(std::string_view path);
std::string joinPath(const std::string& folder, std::string_view name);

// Absolute, "." dropped, each ".." eating the component before it; the disk is not read.
std::string standardizePath(std::string_view path);
// Links replaced by their targets; a path that does not exist comes back unchanged.
std::string resolveLinks(const std::string& path);
// The longest existing prefix resolved, the rest appended: a link anywhere along the way is
// seen even when the last folders are still to be created.
std::string resolveExistingPrefix(const std::string& path);

bool hasMarkdownExtension(std::string_view path, bool anyCase);

std::optional<std::string> resolveMapped(std::string_view relative, const std::string& root);
std::optional<std::string> relative(const std::string& path, const std::string& root);
std::optional<std::string> relativeExisting(const std::string& path, const std::string& root);
std::optional<std::string> relativeMaybeNew(const std::string& path, const std::string& root);

// A safe file name ending in ".md"; `fallback` when nothing usable is left.
std::string sanitizeName(std::string_view name, std::string_view fallback);
// stem + ".md", or stem-2.md, stem-3.md ... whichever is free in `folder`.
std::string uniqueName(const std::string& folder, const std::string& stem, const std::optional<std::string>& current);

bool pathExists(const std::string& path);  // without following a final link
bool isFolder(const std::string& path);    // following links

}  // namespace note
