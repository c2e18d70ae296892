#pragma once
// The content type of a download, from its file name's extension.
#include <string>
#include <string_view>

namespace lanshare {

// "application/octet-stream" for names without a known extension.
std::string mimeType(std::string_view fileName);

}  // namespace lanshare
