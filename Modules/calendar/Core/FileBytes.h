#pragma once
#include <filesystem>
#include <optional>
#include <string>

namespace calendar {

// The whole file, or none when it is missing, a folder or unreadable.
std::optional<std::string> readFileBytes(const std::filesystem::path& file);

}  // namespace calendar
