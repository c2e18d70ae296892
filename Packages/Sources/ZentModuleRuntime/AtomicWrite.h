#pragma once
#include <filesystem>
#include <string_view>

namespace zent {

// Replaces a file whole: a hidden temporary beside it, forced to disk, then one rename, so a
// reader or a crash sees the old file or the new one, never a part. Missing folders are
// created. Throws std::system_error (or filesystem_error for the folders).
void atomicWrite(std::string_view bytes, const std::filesystem::path& target);

}  // namespace zent
