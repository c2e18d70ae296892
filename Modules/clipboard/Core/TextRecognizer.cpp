#include "clipboard/Core/TextRecognizer.h"

#include "ZentOCR/PixImage.h"
#include "ZentProto/UnicodeText.h"


namespace clipboard {

TextRecognizer::TextRecognizer(Options options)
    : engines_(zent::ocr::EnginePool::Options{std::move(options.engine), 1, options.keepEngine}),
      queue_(zent::SerialQueue::Options{.niceness = 10, .name = "clip-ocr"}) {}

void TextRecognizer::recognize(std::filesystem::path image, std::function<void(std::string)> done) {
    queue_.post([this, image = std::move(image), done = std::move(done)] { done(run(image)); });
}

std::string TextRecognizer::run(const std::filesystem::path& image) {
    zent::ocr::PixPtr pix = zent::ocr::readImage(image);
    if (!pix) return {};
    std::optional<std::vector<zent::ocr::TextLine>> lines = engines_.recognize(pix.get());
    if (!lines) return {};
    std::string out;
    for (const zent::ocr::TextLine& found : *lines) {
        std::string line = zent::trimWhitespace(found.text);
        if (line.empty()) continue;
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

}  // namespace clipboard
