#pragma once
// The one limit on image work: a decoded image costs four bytes a pixel, so a 16000 × 16000
// picture would take a gigabyte to thumbnail. Larger images are stored but never decoded.
#include "ZentOCR/ImageHeader.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace clipboard {

using zent::ocr::maxImagePixels;

// zent::ocr::declaredPixels of the file's first kilobytes; none when unreadable.
std::optional<std::int64_t> headerPixels(const std::filesystem::path& file);

// True when the image may be decoded; otherwise logs one line naming the file and its size.
bool withinImageBounds(const std::filesystem::path& file, const std::function<void(std::string_view)>& log);

}  // namespace clipboard
