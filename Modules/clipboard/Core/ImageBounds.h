#pragma once
// The one limit on image work: a decoded image costs four bytes a pixel, so a 16000 × 16000
// picture would take a gigabyte to thumbnail. Larger images are stored but never decoded.
#include "ZentOCR/ImageHeader.h"

#include <filesystem>
#include <functional>
#include <string_view>

namespace clipboard {

using zent::ocr::maxImagePixels;

// True when the image may be decoded; otherwise logs one line naming the file and its size.
// The size comes from the image plug-in; without it the image is let through (to fail in the
// thumbnail and recognition, which need the plug-in too) and `log` is told why once.
bool withinImageBounds(const std::filesystem::path& file, const std::function<void(std::string_view)>& log);

}  // namespace clipboard
