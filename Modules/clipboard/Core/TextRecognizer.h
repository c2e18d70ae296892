#pragma once
// Text recognition of image files with the shared engine, one image at a time on a worker
// thread of its own that yields to request handling. The one engine is loaded on the first
// image and released after a quiet minute: it holds well over 100 MB.
#include "ZentModuleRuntime/SerialQueue.h"
#include "ZentOCR/EnginePool.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

namespace clipboard {

class TextRecognizer {
public:
    struct Options {
        zent::ocr::EngineOptions engine;
        std::chrono::milliseconds keepEngine{60'000};
    };

    explicit TextRecognizer(Options options);
    TextRecognizer() : TextRecognizer(Options{}) {}

    // Queues the image; `done` receives the recognised lines joined with "\n" (empty when
    // nothing was found or recognition failed), on the worker thread.
    void recognize(std::filesystem::path image, std::function<void(std::string)> done);
    void waitIdle() { queue_.waitIdle(); }

private:
    std::string run(const std::filesystem::path& image);

    zent::ocr::EnginePool engines_;
    zent::SerialQueue queue_;  // last: its thread stops before the engines go
};

}  // namespace clipboard
