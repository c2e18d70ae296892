/*
 * Draws a stored image's thumbnail on one queue, then hands the image to the recogniser, writing
 * each result to the store and announcing it.
 */
#include "clipboard/Core/ImagePostProcessor.h"

#include "clipboard/Core/ImageBounds.h"
#include "clipboard/Core/Thumbnailer.h"

#include "ZentProto/UnicodeText.h"

namespace clipboard {

ImagePostProcessor::ImagePostProcessor(ClipDB& store, TextRecognizer& recognizer, std::function<void()> changed,
                                       std::function<void(std::string_view)> log)
    : store_(store), recognizer_(recognizer), changed_(std::move(changed)), log_(std::move(log)) {}

void ImagePostProcessor::process(ClipDB::NewImage image, bool recognise) {
    thumbnails_.post([this, image, recognise] {
        // An image over the bounds gets neither a thumbnail nor recognition.
        if (!withinImageBounds(image.path, log_)) return;
        if (auto thumb = drawThumbnail(store_.images(), image.path, image.ts)) {
            store_.setThumb(image.id, *thumb);
            changed_();
        }
        // Reached even when no thumbnail could be drawn.
        if (!recognise) return;
        recognizer_.recognize(image.path, [this, id = image.id](std::string found) {
            std::string text = zent::trimWhitespace(found);
            if (text.empty()) return;
            store_.setOCR(id, text);
            changed_();
        });
    });
}

void ImagePostProcessor::waitIdle() {
    // Thumbnail jobs queue the recognitions, so the order matters: waiting on the recogniser first
    // could miss one queued afterwards.
    thumbnails_.waitIdle();
    recognizer_.waitIdle();
}

}  // namespace clipboard
