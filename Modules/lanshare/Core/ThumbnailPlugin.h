#pragma once
// What the thumbnail plug-in exports: makeThumbnail with the image libraries it needs, which the
// backend maps only once a listing shows a picture. Both sides are built together, so the
// interface is plain C++ behind a C name.
#include <optional>
#include <string>
#include <string_view>

namespace lanshare {

using MakeThumbnail = std::optional<std::string> (*)(std::string_view fileBytes, int side);

inline constexpr const char* thumbnailPluginFileName = "zent-lanshare-thumbnails.so";
inline constexpr const char* makeThumbnailSymbol = "zent_lanshare_thumbnail";

}  // namespace lanshare
