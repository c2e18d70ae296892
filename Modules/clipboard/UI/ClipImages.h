#pragma once
// Pictures of entries, read straight from the files the backend names, and the relative-time
// text. The caches are bounded in bytes and drop the least recently drawn first; a failed read is
// not kept, so the next draw tries the file again.
#include <QImage>

#include <cstdint>
#include <string>

namespace clipboard {

namespace ClipImages {

inline constexpr int thumbSide = 160;
inline constexpr int previewSide = 1600;

// The image at most `max` pixels on its longer side, turned upright; null when unreadable.
// Any thread.
QImage downscaled(const std::string& path, int max);
// Cached downscaled(path, 160).
QImage thumb(const std::string& path);
// Cached, unchanged.
QImage icon(const std::string& path);

}  // namespace ClipImages

// "刚刚", "N分钟前", "N小时前", "N天前" for a time stamp in ms against now.
std::string ago(std::int64_t ts, std::int64_t nowMs);

}  // namespace clipboard
