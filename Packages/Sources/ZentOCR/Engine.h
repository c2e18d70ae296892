#pragma once
// One Tesseract engine (Simplified Chinese, Traditional Chinese, English). Loading takes a
// second or more and the engine holds well over 100 MB; it reads one image at a time.
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

struct Pix;

namespace tesseract {
class TessBaseAPI;
class ResultIterator;
}  // namespace tesseract

namespace zent::ocr {

struct EngineOptions {
    // How the engine looks for text on the page.
    enum class Layout {
        singleBlock,  // the library's own assumption: a clipping of one text block
        page,         // blocks and columns found on their own, as on a screenshot
        singleLine,   // a clipping of one line
    };

    std::filesystem::path tessdata;  // empty: $TESSDATA_PREFIX, else the system's folder
    std::string languages = "chi_sim+chi_tra+eng";
    Layout layout = Layout::singleBlock;
};

class Engine {
public:
    explicit Engine(const EngineOptions& options);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // False when the language data could not be loaded; such an engine reads nothing.
    bool ready() const { return ready_; }

    // Recognises the image and hands `visit` the result, positioned at its start, on the
    // calling thread. False when the engine is not ready or recognition failed.
    // `layout` overrides the engine's own for this call.
    bool recognize(Pix* image, const std::function<void(tesseract::ResultIterator&)>& visit,
                   std::optional<EngineOptions::Layout> layout = std::nullopt);

private:
    std::unique_ptr<tesseract::TessBaseAPI> api_;
    EngineOptions::Layout layout_;
    bool ready_ = false;
};

}  // namespace zent::ocr
