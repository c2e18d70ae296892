#pragma once
// The HTML page that lists one folder of the shared tree for a browser on the network.
#include "lanshare/Core/FileHandle.h"
#include "lanshare/Core/SharedFolder.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace lanshare {

// The page of the folder at the decoded relative path; a path that does not name a folder
// inside the shared one shows the shared folder itself.
std::string indexPage(const SharedFolder& folder, std::string_view relativePath);

// The folder that the page of a decoded relative path shows: its path beneath the shared
// folder ("" for the shared folder itself) and a handle on it (O_PATH), none when even the
// shared folder cannot be opened.
struct ListedFolder {
    std::string relPath;
    FileHandle handle;
};
ListedFolder listedFolder(const SharedFolder& folder, std::string_view relativePath);

// The page of a folder found by listedFolder.
std::string listingPage(const SharedFolder& folder, const std::string& relPath);

// "&", "<", ">" and the double quote as entities; single quotes stay. Bidirectional controls
// show as "\uXXXX", so a name cannot pose with a false extension.
std::string escapeHTML(std::string_view text);

// "0 KB" under 512 bytes, "%.0f KB" below one MiB, "%.1f MB" from there on.
std::string sizeText(std::int64_t bytes);

// The order of a listing: lower-case NFC forms compared by code point.
std::string listingSortKey(std::string_view name);

}  // namespace lanshare
