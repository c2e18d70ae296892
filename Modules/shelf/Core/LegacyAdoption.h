#pragma once
#include <filesystem>

namespace shelf {

// Takes over, once per data folder, the shelf files an older layout kept two folders up
// (shelf.json and shelf_pos.json), copying only those the data folder lacks. The marker file
// ".legacy_adopted" records that it ran; every failure is ignored, and a marker that could not
// be written makes it run again at the next start.
void adoptLegacy(const std::filesystem::path& dataDir);

}  // namespace shelf
