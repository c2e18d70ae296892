#pragma once
// Reads the kernel's text files (/proc) under a root folder that tests point at fixture trees.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sysmon {

// The whole file; none when it cannot be read. Files under /proc report a size of 0, so
// this reads to the end rather than by the size.
std::optional<std::string> readSystemFile(const std::filesystem::path& path);

// The text split at blanks and line breaks, empty pieces dropped.
std::vector<std::string_view> splitFields(std::string_view line);

// The root that /proc is read under: ZENT_SYSTEM_ROOT when set, else "/".
std::filesystem::path systemRoot();

}  // namespace sysmon
