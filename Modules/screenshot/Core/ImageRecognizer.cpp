#include "screenshot/Core/ImageRecognizer.h"

#include "screenshot/Core/BarcodeReader.h"

#include "ZentOCR/ImageFile.h"
#include "ZentOCR/PixImage.h"
#include "ZentProto/RPC.h"

#include <leptonica/allheaders.h>

#include <algorithm>

namespace screenshot {
namespace {

using zent::ocr::PixPtr;

std::string joinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0) text += '\n';
        text += lines[i];
    }
    return text;
}

// A copy of the image with every detected code painted white, with a margin of an eighth of
// the code's size for its quiet zone.
PixPtr withoutCodes(Pix* image, const std::vector<DetectedCode>& codes) {
    PixPtr copy(codes.empty() ? pixClone(image) : pixConvertTo32(image));
    if (!copy) return copy;
    for (const DetectedCode& found : codes) {
        const int margin = std::max(found.right - found.left, found.bottom - found.top) / 8 + 2;
        BOX* area = boxCreate(found.left - margin, found.top - margin, found.right - found.left + 2 * margin,
                              found.bottom - found.top + 2 * margin);
        if (area == nullptr) continue;
        pixSetInRect(copy.get(), area);  // all bits set: white
        boxDestroy(&area);
    }
    return copy;
}

class Turn {
public:
    explicit Turn(std::counting_semaphore<>& turns) : turns_(turns) { turns_.acquire(); }
    ~Turn() { turns_.release(); }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;

private:
    std::counting_semaphore<>& turns_;
};

}  // namespace

ImageRecognizer::ImageRecognizer(const TextRecognizer::Options& options)
    : text_(options), turns_(static_cast<std::ptrdiff_t>(std::max<std::size_t>(options.engines, 1))) {}

RecognizeResult ImageRecognizer::recognize(const std::string& path, const std::string& mode) {
    const bool wantText = mode == "ocr" || mode == "all";
    const bool wantCodes = mode == "qr" || mode == "all";
    if (!wantText && !wantCodes) return {};
    Turn turn(turns_);
    return recognizeNow(path, wantText, wantCodes);
}

RecognizeResult ImageRecognizer::recognizeNow(const std::string& path, bool wantText, bool wantCodes) {
    PixPtr image;
    try {
        image = zent::ocr::readImage(path);
    } catch (const zent::ocr::ImageFileError& e) {
        // A FIFO, a device, a huge file or picture: said plainly rather than waited on.
        throw zent::RPCError(zent::RPC::invalidParams, e.what());
    }
    if (!image) return {};

    // Both readings succeed or the request yields nothing, as one pass over the image would.
    RecognizeResult result;
    try {
        // Detection is cheap; reading text is not, and the modules of a QR code read as
        // lines of garbage that also throw the layout of the real text around them off.
        std::vector<DetectedCode> codes = readBarcodes(image.get());
        if (wantText) {
            PixPtr textImage = withoutCodes(image.get(), codes);
            if (!textImage) return {};
            auto observations = text_.observe(textImage.get());
            if (!observations) return {};
            TextLayout layout = layoutObservations(*observations);
            result.text = joinLines(layout.lines);
            result.lines = std::move(layout.lines);
            result.boxes = std::move(layout.boxes);
        }
        if (wantCodes) {
            for (DetectedCode& found : codes) result.codes.push_back(std::move(found.code));
        }
    } catch (const std::exception&) {
        return {};  // the method promises a result, never an error, once its parameters read
    }
    return result;
}

}  // namespace screenshot
