#pragma once
// What the image plug-in exports: thumbnails, image sizes and text recognition, with the image
// libraries they link (leptonica and its codecs, libpng), which the backend maps only once an
// image is worked on. Both sides are built together, so the interface is plain C++ behind a C name.
#include "ZentOCR/Engine.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace clipboard {

struct RecognitionOptions {
    zent::ocr::EngineOptions engine;
    std::chrono::milliseconds keepEngine{60'000};
};

// Recognises one image at a time with an engine of its own, loaded with the first image and
// released after a quiet spell of keepEngine.
class TextReader {
public:
    virtual ~TextReader() = default;
    // The recognised lines joined with "\n"; empty when nothing was found or recognition failed.
    virtual std::string read(const std::filesystem::path& image) = 0;
};

struct ImageWork {
    // makeThumb (ThumbnailImage.h).
    bool (*makeThumb)(const std::filesystem::path& source, int fd);
    // zent::ocr::declaredPixels of the file's first kilobytes; none when unreadable.
    std::optional<std::int64_t> (*headerPixels)(const std::filesystem::path& file);
    TextReader* (*makeTextReader)(const RecognitionOptions& options);
};

using GetImageWork = const ImageWork* (*)();

inline constexpr const char* imageWorkPluginFileName = "zent-clipboard-images.so";
inline constexpr const char* imageWorkSymbol = "zent_clipboard_image_work";

}  // namespace clipboard
