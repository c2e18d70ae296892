#pragma once
// vision.recognize: the text lines, character boxes and barcodes of one image file.
#include "screenshot/Core/TextRecognizer.h"
#include "screenshot/Shared/ShotTypes.h"

#include <string>

namespace screenshot {

class ImageRecognizer {
public:
    explicit ImageRecognizer(TextRecognizer::Options options = {}) : text_(std::move(options)) {}

    // `mode` "ocr" reads text, "qr" barcodes, "all" both, anything else nothing. A missing or
    // unreadable file or a failing engine gives the empty result; a path that is no regular
    // file, or a file over 64 MiB, fails with RPCError.
    RecognizeResult recognize(const std::string& path, const std::string& mode);

private:
    TextRecognizer text_;
};

}  // namespace screenshot
