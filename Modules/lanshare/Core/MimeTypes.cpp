/*
 * Maps a file name to a content type by looking up its last extension in a table fixed at compile
 * time. The extension is lowered to match the table's spelling and then found by binary search, so
 * the order of the rows is part of the lookup's correctness. Names that give no match at any step
 * get the generic binary type.
 */
#include "lanshare/Core/MimeTypes.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace lanshare {
namespace {

// Sorted by extension. What people share between a computer and a phone: documents, media,
// archives, installers, and the text formats browsers show inline when asked.
constexpr std::array<std::pair<std::string_view, std::string_view>, 71> table{{
    {"3gp", "video/3gpp"},
    {"7z", "application/x-7z-compressed"},
    {"aac", "audio/aac"},
    {"aiff", "audio/aiff"},
    {"apk", "application/vnd.android.package-archive"},
    {"avi", "video/avi"},
    {"bmp", "image/bmp"},
    {"bz2", "application/x-bzip2"},
    {"c", "text/x-c"},
    {"cpp", "text/x-c++"},
    {"css", "text/css"},
    {"csv", "text/csv"},
    {"deb", "application/vnd.debian.binary-package"},
    {"dmg", "application/x-apple-diskimage"},
    {"doc", "application/msword"},
    {"docx", "application/vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"epub", "application/epub+zip"},
    {"flac", "audio/flac"},
    {"gif", "image/gif"},
    {"gz", "application/gzip"},
    {"h", "text/x-c"},
    {"heic", "image/heic"},
    {"heif", "image/heif"},
    {"htm", "text/html"},
    {"html", "text/html"},
    {"ico", "image/vnd.microsoft.icon"},
    {"ics", "text/calendar"},
    {"iso", "application/x-iso9660-image"},
    {"jpeg", "image/jpeg"},
    {"jpg", "image/jpeg"},
    {"js", "text/javascript"},
    {"json", "application/json"},
    {"key", "application/vnd.apple.keynote"},
    {"m4a", "audio/mp4"},
    {"m4v", "video/x-m4v"},
    {"md", "text/markdown"},
    {"mkv", "video/x-matroska"},
    {"mov", "video/quicktime"},
    {"mp3", "audio/mpeg"},
    {"mp4", "video/mp4"},
    {"mpeg", "video/mpeg"},
    {"mpg", "video/mpeg"},
    {"numbers", "application/vnd.apple.numbers"},
    {"odp", "application/vnd.oasis.opendocument.presentation"},
    {"ods", "application/vnd.oasis.opendocument.spreadsheet"},
    {"odt", "application/vnd.oasis.opendocument.text"},
    {"ogg", "audio/ogg"},
    {"pages", "application/vnd.apple.pages"},
    {"pdf", "application/pdf"},
    {"png", "image/png"},
    {"ppt", "application/vnd.ms-powerpoint"},
    {"pptx", "application/vnd.openxmlformats-officedocument.presentationml.presentation"},
    {"py", "text/x-python-script"},
    {"rar", "application/x-rar-compressed"},
    {"rtf", "text/rtf"},
    {"sh", "application/x-sh"},
    {"svg", "image/svg+xml"},
    {"tar", "application/x-tar"},
    {"tif", "image/tiff"},
    {"tiff", "image/tiff"},
    {"ttf", "font/ttf"},
    {"txt", "text/plain"},
    {"wav", "audio/wav"},
    {"webm", "video/webm"},
    {"webp", "image/webp"},
    {"wma", "audio/x-ms-wma"},
    {"wmv", "video/x-ms-wmv"},
    {"xls", "application/vnd.ms-excel"},
    {"xlsx", "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"xml", "application/xml"},
    {"zip", "application/zip"},
}};

// Pairs compare by extension first, so a row added out of order stops the build. So does an array
// size larger than the number of rows: the spare entries at the end would be empty and sort before
// "zip".
static_assert(std::is_sorted(table.begin(), table.end()), "the MIME table must stay sorted for the binary search");

}  // namespace

std::string mimeType(std::string_view fileName) {
    // Only the last dot counts: "backup.tar.gz" is looked up as "gz", and ".pdf" as "pdf".
    const std::size_t dot = fileName.rfind('.');
    // Covers names without a dot, such as "README", and names that end in one, such as "notes.".
    if (dot == std::string_view::npos || dot + 1 == fileName.size()) return "application/octet-stream";
    std::string extension(fileName.substr(dot + 1));
    // The cast to unsigned char matters because tolower is undefined for negative values, which
    // bytes beyond ASCII may have as plain char.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    auto it = std::lower_bound(table.begin(), table.end(), extension,
                               [](const auto& entry, const std::string& key) { return entry.first < key; });
    // lower_bound gives the first row not less than the key, which need not be equal: "jpe" lands
    // on "jpeg", and "zzz" runs past the end.
    if (it == table.end() || it->first != extension) return "application/octet-stream";
    return std::string(it->second);
}

}  // namespace lanshare
