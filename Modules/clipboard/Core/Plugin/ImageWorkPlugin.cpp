// The image plug-in: thumbnails, image sizes and text recognition with the libraries that read
// images.
#include "clipboard/Core/ImageWorkPlugin.h"

#include "clipboard/Core/ThumbnailImage.h"

#include "ZentOCR/EnginePool.h"
#include "ZentOCR/ImageHeader.h"
#include "ZentOCR/PixImage.h"
#include "ZentProto/UnicodeText.h"

#include <leptonica/allheaders.h>

#include <fstream>
#include <type_traits>

namespace clipboard {
namespace {

std::optional<std::int64_t> headerPixels(const std::filesystem::path& file) {
    // Every header the library knows fits in its first few kilobytes, apart from JPEG, whose
    // size may follow long metadata; the whole metadata block is at most 64 KiB per segment.
    std::ifstream in(file, std::ios::binary);
    if (!in) return std::nullopt;
    std::string head(256 * 1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return zent::ocr::declaredPixels(head);
}

class EngineTextReader final : public TextReader {
public:
    explicit EngineTextReader(const RecognitionOptions& options)
        : engines_(zent::ocr::EnginePool::Options{options.engine, 1, options.keepEngine}) {}

    std::string read(const std::filesystem::path& image) override {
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

private:
    zent::ocr::EnginePool engines_;
};

TextReader* makeTextReader(const RecognitionOptions& options) { return new EngineTextReader(options); }

const ImageWork* quietImageWork() {
    // The image library's own messages would break our one-line diagnostics; a failed
    // thumbnail shows as a missing thumbnail.
    setMsgSeverity(L_SEVERITY_NONE);
    static const ImageWork work{&makeThumb, &headerPixels, &makeTextReader};
    return &work;
}

}  // namespace
}  // namespace clipboard

extern "C" __attribute__((visibility("default"))) const clipboard::ImageWork* zent_clipboard_image_work() {
    static const clipboard::ImageWork* work = clipboard::quietImageWork();
    return work;
}
static_assert(std::is_same_v<decltype(&zent_clipboard_image_work), clipboard::GetImageWork>);
