#include "clipboard/Core/TextRecognizer.h"

#include "clipboard/Core/TextCuts.h"

#include <leptonica/allheaders.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdlib>

namespace clipboard {
namespace {

std::filesystem::path dataFolder(const std::filesystem::path& configured) {
    if (!configured.empty()) return configured;
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) return prefix;
    return "/usr/share/tesseract-ocr/5/tessdata";
}

}  // namespace

struct TextRecognizer::Engine {
    tesseract::TessBaseAPI api;
    bool ready = false;

    explicit Engine(const Options& options) {
        std::string data = dataFolder(options.tessdata).string();
        ready = api.Init(data.c_str(), options.languages.c_str(), tesseract::OEM_LSTM_ONLY) == 0;
        // Tesseract's own chatter would break our one-line diagnostics.
        if (ready) api.SetVariable("debug_file", "/dev/null");
    }

    std::string read(const std::filesystem::path& image) {
        if (!ready) return {};
        PIX* pix = pixRead(image.c_str());
        if (pix == nullptr) return {};
        // Transparent pixels are usually black underneath; text drawn on them would vanish.
        if (pixGetDepth(pix) == 32 && pixGetSpp(pix) == 4) {
            PIX* flat = pixAlphaBlendUniform(pix, 0xffffff00);
            if (flat != nullptr) {
                pixDestroy(&pix);
                pix = flat;
            }
        }
        api.SetImage(pix);
        std::string out;
        if (api.Recognize(nullptr) == 0) {
            std::unique_ptr<tesseract::ResultIterator> lines(api.GetIterator());
            if (lines) {
                do {
                    std::unique_ptr<char[]> text(lines->GetUTF8Text(tesseract::RIL_TEXTLINE));
                    if (!text) continue;
                    std::string line = trimWhitespace(text.get());
                    if (line.empty()) continue;
                    if (!out.empty()) out += '\n';
                    out += line;
                } while (lines->Next(tesseract::RIL_TEXTLINE));
            }
        }
        api.Clear();
        pixDestroy(&pix);
        return out;
    }
};

TextRecognizer::TextRecognizer(Options options)
    : options_(std::move(options)),
      queue_(WorkQueue::Options{10, options_.keepEngine, [this] { engine_.reset(); }}) {}

TextRecognizer::~TextRecognizer() = default;

void TextRecognizer::recognize(std::filesystem::path image, std::function<void(std::string)> done) {
    queue_.post([this, image = std::move(image), done = std::move(done)] { done(run(image)); });
}

std::string TextRecognizer::run(const std::filesystem::path& image) {
    if (!engine_) engine_ = std::make_unique<Engine>(options_);
    return engine_->read(image);
}

}  // namespace clipboard
