#pragma once
#include <filesystem>

namespace calendar {

// Once per data folder: copies the files that older releases kept two folders above it
// (agenda.sqlite, fortune.json, holidays/) without replacing anything already here, then
// leaves the marker ".legacy_adopted". Reports nothing; every step may fail silently.
void adoptLegacy(const std::filesystem::path& dataDirectory);

}  // namespace calendar
