#include "clipboard/Core/TextRecognizer.h"

#include "ZentOCR/PixImage.h"
#include "ZentProto/UnicodeText.h"

#include <tesseract/resultiterator.h>

#include <memory>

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
    std::string out;
    bool read = engines_.recognize(pix.get(), [&](tesseract::ResultIterator& lines) {
        do {
            std::unique_ptr<char[]> text(lines.GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text) continue;
            std::string line = zent::trimWhitespace(text.get());
            if (line.empty()) continue;
            if (!out.empty()) out += '\n';
            out += line;
        } while (lines.Next(tesseract::RIL_TEXTLINE));
    });
    return read ? out : std::string();
}

}  // namespace clipboard
