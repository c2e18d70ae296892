#pragma once
#include <map>
#include <string>

namespace zent {

// The kit's own drawings by icon name: SVG elements on a 24-unit grid, y downwards.
const std::map<std::string, std::string>& iconMarkupTable();
// System symbol names that stand for kit drawings.
const std::map<std::string, std::string>& iconAliasTable();
// Drawings for further symbol names bundles use; there is no system symbol set to fall back
// on here, so these take its place. They are not part of the kit's own names.
const std::map<std::string, std::string>& symbolStandInTable();

}  // namespace zent
