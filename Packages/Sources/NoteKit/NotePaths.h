#pragma once
// Path and name rules of the note store. None of these touch store state; the `relative`
// family decides whether a path may be read or written at all.
#include "ZentBase/PathNames.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace note {

using zent::joinPath;
using zent::lastComponent;
using zent::pathComponents;
using zent::resolveExistingPrefix;
using zent::resolveLinks;
using zent::standardizePath;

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
