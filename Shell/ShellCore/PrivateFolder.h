#pragma once
// Folders and files that hold the user's data and secrets: readable by the user alone.
#include <filesystem>

namespace zent::shell {

// Creates the folder and any missing parent 0700, and sets the folder itself to 0700 when it
// already existed more open (folders of earlier versions). Throws filesystem_error.
void makePrivateFolder(const std::filesystem::path& folder);

// For a file that may hold secrets, at start: its folder private, the temporaries of writes
// killed half-way removed, and the file itself (of an earlier version, say) 0600.
void makePrivateFile(const std::filesystem::path& file);

}  // namespace zent::shell
