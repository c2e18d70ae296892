#pragma once
// Text recognition of image files with the shared engine, one image at a time on a worker
// thread of its own that yields to request handling. The engine lives in the image plug-in,
// loaded with the first image; it holds well over 100 MB and is released after a quiet minute.
#include "clipboard/Core/ImageWorkPlugin.h"

#include "ZentModuleRuntime/SerialQueue.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace clipboard {

class TextRecognizer {
public:
    using Options = RecognitionOptions;

    explicit TextRecognizer(Options options);
    TextRecognizer() : TextRecognizer(Options{}) {}
    ~TextRecognizer();

    // Queues the image; `done` receives the recognised lines joined with "\n" (empty when
    // nothing was found or recognition failed), on the worker thread.
    void recognize(std::filesystem::path image, std::function<void(std::string)> done);
    void waitIdle() { queue_.waitIdle(); }

private:
    std::string run(const std::filesystem::path& image);

    Options options_;
    std::unique_ptr<TextReader> reader_;  // made and used on the worker thread only
    zent::SerialQueue queue_;             // last: its thread stops before the reader goes
};

}  // namespace clipboard
