#pragma once
// The HTML page that lists one folder of the shared tree for a browser on the network.
#include "lanshare/Core/FileHandle.h"
#include "lanshare/Core/SharedFolder.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanshare {

// What the page offers beyond the listing, fixed for one sharing session.
struct PageOptions {
    bool upload = false;              // an upload button, with progress per file
    std::int64_t uploadLimitBytes = 0;  // files larger than this are refused before sending
    bool thumbnails = false;          // small pictures for the image rows
};

// The page of the folder at the decoded relative path; a path that does not name a folder
// inside the shared one shows the shared folder itself.
std::string indexPage(const SharedFolder& folder, std::string_view relativePath, const PageOptions& options = {});

// The folder that the page of a decoded relative path shows: its path beneath the shared
// folder ("" for the shared folder itself) and a handle on it (O_PATH), none when even the
// shared folder cannot be opened.
struct ListedFolder {
    std::string relPath;
    FileHandle handle;
};
ListedFolder listedFolder(const SharedFolder& folder, std::string_view relativePath);

// An entry as a listing page shows it: what it is and the size shown for a file.
struct ListedEntry {
    std::string name;
    bool link = false;    // a symbolic link, shown as what it reaches
    bool folder = false;
    std::int64_t size = 0;
    bool operator==(const ListedEntry&) const = default;
};

// The page of a folder found by listedFolder; `listed`, when given, receives its entries.
std::string listingPage(const SharedFolder& folder, const std::string& relPath, const PageOptions& options = {},
                        std::vector<ListedEntry>* listed = nullptr);

// The entry named `name` in the folder at relPath as a listing would show it now (`at` is that
// folder, open); none when a listing would leave it out.
std::optional<ListedEntry> listedEntry(const SharedFolder& folder, const std::string& relPath, int at, const std::string& name);

// The page that asks for the PIN; `target` is where the browser goes once admitted.
std::string pinPage(std::string_view target, std::string_view message);

// True for the types a browser shows itself: pictures, video, audio, text and PDF.
bool previewable(std::string_view mimeType);
// True for the types the server makes thumbnails of: JPEG and PNG.
bool thumbnailable(std::string_view mimeType);

// "&", "<", ">" and the double quote as entities; single quotes stay. Bidirectional controls
// show as "\uXXXX", so a name cannot pose with a false extension.
std::string escapeHTML(std::string_view text);

// "0 KB" under 512 bytes, "%.0f KB" below one MiB, "%.1f MB" from there on.
std::string sizeText(std::int64_t bytes);

// The order of a listing: lower-case NFC forms compared by code point.
std::string listingSortKey(std::string_view name);

}  // namespace lanshare
