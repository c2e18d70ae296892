#pragma once
// Putting things in place on the disk without replacing what is already there.
#include <string>
#include <system_error>

namespace zent {

// Moves a file only when nothing exists at `to`. Returns false with errno set otherwise.
bool moveNoReplace(const std::string& from, const std::string& to);
// The same with each name taken in its folder (a descriptor, or AT_FDCWD).
bool moveNoReplaceAt(int fromFolder, const std::string& from, int toFolder, const std::string& to);

// mkdir -p; true when the folder exists afterwards.
bool makeFolders(const std::string& path, std::error_code& error);

}  // namespace zent
