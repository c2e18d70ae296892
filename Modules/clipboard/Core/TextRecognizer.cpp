/*
 * Posts each image to the single worker thread, where run() makes the plug-in's reader on first
 * use and hands the result to the callback.
 */
#include "clipboard/Core/TextRecognizer.h"

#include "clipboard/Core/LoadedImageWork.h"

namespace clipboard {

TextRecognizer::TextRecognizer(Options options)
    : options_(std::move(options)), queue_(zent::SerialQueue::Options{.niceness = 10, .name = "clip-ocr"}) {}

TextRecognizer::~TextRecognizer() = default;

void TextRecognizer::recognize(std::filesystem::path image, std::function<void(std::string)> done) {
    queue_.post([this, image = std::move(image), done = std::move(done)] { done(run(image)); });
}

std::string TextRecognizer::run(const std::filesystem::path& image) {
    if (!reader_) {
        const ImageWork* work = loadedImageWork();
        // reader_ stays empty here, so the next image asks for the plug-in again.
        if (work == nullptr) return {};
        reader_.reset(work->makeTextReader(options_));
    }
    return reader_->read(image);
}

}  // namespace clipboard
