#pragma once
// Path names on POSIX strings: components, joins and the lexical and resolved forms of a path.
#include <string>
#include <string_view>
#include <vector>

namespace zent {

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

}  // namespace zent
