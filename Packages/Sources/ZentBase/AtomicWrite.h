#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace zent {

// Replaces a file whole: a hidden temporary beside it, forced to disk, then one rename and the
// folder forced to disk, so a reader or a crash sees the old file or the new one, never a part.
// Missing folders are created. A new file gets mode 0600; a replaced one keeps its mode, made
// owner-writable. Throws std::system_error (or filesystem_error for the folders).
//
// The temporary is ".<name>.tmp-<pid>-<random>", created exclusively and never through a
// symbolic link. A write killed half-way leaves one behind; removeStaleTemporaries() clears them.
void atomicWrite(std::string_view bytes, const std::filesystem::path& target);

// True for the name of a temporary that atomicWrite() makes for the target's file name.
bool isAtomicWriteTemporary(std::string_view fileName, std::string_view targetName);

// Removes the temporaries of the target whose writing process is gone; returns how many.
std::size_t removeStaleTemporaries(const std::filesystem::path& target);

// The same for every file in the folder and the folders below it (links not followed).
std::size_t removeStaleTemporariesUnder(const std::filesystem::path& folder);

namespace detail {
// atomicWrite() with the random part of the temporary's name given, for tests.
void atomicWrite(std::string_view bytes, const std::filesystem::path& target, const std::function<std::string()>& randomPart);
}

}  // namespace zent
