#pragma once
// vision.recognize: the text lines, character boxes and barcodes of one image file.
#include "screenshot/Core/TextRecognizer.h"
#include "screenshot/Shared/ShotTypes.h"

#include <cstddef>
#include <semaphore>
#include <string>

namespace screenshot {

class ImageRecognizer {
public:
    explicit ImageRecognizer(const TextRecognizer::Options& options = {});

    // `mode` "ocr" reads text, "qr" barcodes, "all" both, anything else nothing. A missing or
    // unreadable file or a failing engine gives the empty result; a path that is no regular
    // file, a file over 64 MiB or an image over the pixel budget fails with RPCError.
    // As many images are read at once as there are engines; further requests wait their turn
    // before their file is even opened.
    RecognizeResult recognize(const std::string& path, const std::string& mode);

    // Recognition engines in memory (they go after an idle spell).
    std::size_t loadedEngines() const { return text_.loadedEngines(); }

private:
    RecognizeResult recognizeNow(const std::string& path, bool wantText, bool wantCodes);

    TextRecognizer text_;
    // A decoded image of the budget's size and its copies cost several hundred megabytes:
    // a burst of requests takes turns instead of adding those up.
    std::counting_semaphore<> turns_;
};

}  // namespace screenshot
