#pragma once
// Recognition as the backend offers it: the plug-in that holds the recogniser and the image
// libraries is loaded by the first request that needs it, so a backend that never reads an
// image never maps them.
#include "screenshot/Core/RecognitionPlugin.h"

#include <filesystem>
#include <memory>
#include <mutex>

namespace screenshot {

class LazyRecognition {
public:
    // `plugin` empty: the one installed beside the running program.
    explicit LazyRecognition(TextRecognizer::Options options, std::filesystem::path plugin = {});

    // As ImageRecognizer::recognize: throws its RPCError for a path it refuses. The empty
    // result when the plug-in cannot be loaded.
    RecognizeResult recognize(const std::string& path, const std::string& mode);

    // The size the image's header declares; none when unknown or the plug-in cannot be loaded.
    std::optional<zent::ocr::ImageSize> imageSize(std::string_view bytes);

    // Recognition engines in memory; none before the plug-in is loaded.
    std::size_t loadedEngines() const;

private:
    // Null, with one line on stderr, when the plug-in cannot be loaded; the next call tries again.
    Recognition* loaded();

    TextRecognizer::Options options_;
    std::filesystem::path plugin_;
    mutable std::mutex mutex_;
    std::unique_ptr<Recognition> recognition_;
};

}  // namespace screenshot
