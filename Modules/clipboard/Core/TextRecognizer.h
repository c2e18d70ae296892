#pragma once
// Text recognition of image files with Tesseract (Simplified Chinese, Traditional Chinese,
// English), one image at a time on a worker thread of its own. The engine is loaded on the
// first image and released after a quiet minute: it holds well over 100 MB.
#include "clipboard/Core/WorkQueue.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace tesseract {
class TessBaseAPI;
}

namespace clipboard {

class TextRecognizer {
public:
    struct Options {
        std::filesystem::path tessdata;  // empty: $TESSDATA_PREFIX, else the system's folder
        std::string languages = "chi_sim+chi_tra+eng";
        std::chrono::milliseconds keepEngine{60'000};
    };

    explicit TextRecognizer(Options options);
    TextRecognizer() : TextRecognizer(Options{}) {}
    ~TextRecognizer();

    // Queues the image; `done` receives the recognised lines joined with "\n" (empty when
    // nothing was found or recognition failed), on the worker thread.
    void recognize(std::filesystem::path image, std::function<void(std::string)> done);
    void waitIdle() { queue_.waitIdle(); }

private:
    struct Engine;
    std::string run(const std::filesystem::path& image);

    Options options_;
    std::unique_ptr<Engine> engine_;  // touched only on the queue's thread
    WorkQueue queue_;                 // last: its thread stops before the engine goes
};

}  // namespace clipboard
