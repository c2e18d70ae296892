#pragma once
// The name an uploaded file is saved under. The browser's name is only a wish: it must become
// one plain, visible name inside the folder, and never the name of a file already there.
#include <string>
#include <string_view>

namespace lanshare {

// Longest name kept, in bytes: room below the file system's 255 for " (9999)".
inline constexpr std::size_t uploadNameLimit = 200;

// One safe file name: bytes that are not UTF-8 and separators ("/", "\") become "_", control
// characters (NUL included) and bidirectional controls go, leading dots and blanks go (no
// hidden name, no "." or ".."), trailing blanks go, and a long name is cut at a character
// boundary keeping a short extension. "上传文件" when nothing is left.
std::string sanitizeUploadName(std::string_view wished);

// "name (n).ext" for n >= 1: the number goes before the last extension; a name without one
// gets it at the end.
std::string numberedName(const std::string& name, int n);

}  // namespace lanshare
