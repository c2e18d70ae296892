// The recognition plug-in: the one place that talks to Tesseract. Its results leave as plain
// lines and symbols, so the programs that load it never see the library's headers.
#include "ZentOCR/EnginePlugin.h"

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdlib>
#include <type_traits>

namespace zent::ocr {
namespace {

std::filesystem::path dataFolder(const std::filesystem::path& configured) {
    if (!configured.empty()) return configured;
    if (const char* prefix = std::getenv("TESSDATA_PREFIX"); prefix && *prefix) return prefix;
    return "/usr/share/tesseract-ocr/5/tessdata";
}

// Tesseract runs parts of each line in OpenMP teams whose threads spin while they wait for
// each other. Next to other engines or on a busy machine a team member is often descheduled
// and every barrier waits for it: recognition becomes a hundred times slower. Its regions ask
// for their thread counts explicitly, so omp_set_num_threads does nothing; allowing no active
// level of parallelism makes every region run on the calling thread alone. The setting
// belongs to the calling thread, and recognitions run on many threads, hence once per call.
// No team thread is ever started, which also lets the plug-in unload.
void keepOpenMPOnThisThread() {
    omp_set_max_active_levels(0);
}

class ClearAfter {
public:
    explicit ClearAfter(tesseract::TessBaseAPI& api) : api_(api) {}
    ~ClearAfter() { api_.Clear(); }
    ClearAfter(const ClearAfter&) = delete;
    ClearAfter& operator=(const ClearAfter&) = delete;

private:
    tesseract::TessBaseAPI& api_;
};

tesseract::PageSegMode modeOf(EngineOptions::Layout layout) {
    switch (layout) {
    case EngineOptions::Layout::page: return tesseract::PSM_AUTO;
    case EngineOptions::Layout::singleLine: return tesseract::PSM_SINGLE_LINE;
    case EngineOptions::Layout::singleBlock: break;
    }
    return tesseract::PSM_SINGLE_BLOCK;
}

std::string takeText(char* raw) {
    std::unique_ptr<char[]> owned(raw);
    return owned ? std::string(owned.get()) : std::string();
}

std::vector<TextLine> linesOf(tesseract::ResultIterator& it) {
    std::vector<TextLine> lines;
    if (it.Empty(tesseract::RIL_TEXTLINE)) return lines;
    do {
        TextLine line;
        line.text = takeText(it.GetUTF8Text(tesseract::RIL_TEXTLINE));
        it.BoundingBox(tesseract::RIL_TEXTLINE, &line.box.left, &line.box.top, &line.box.right, &line.box.bottom);
        line.confidence = it.Confidence(tesseract::RIL_TEXTLINE);
        do {
            TextSymbol symbol{takeText(it.GetUTF8Text(tesseract::RIL_SYMBOL)), std::nullopt, it.IsAtBeginningOf(tesseract::RIL_WORD)};
            if (symbol.text.empty()) continue;
            TextBox b;
            if (it.BoundingBox(tesseract::RIL_SYMBOL, &b.left, &b.top, &b.right, &b.bottom)) symbol.box = b;
            line.symbols.push_back(std::move(symbol));
        } while (!it.IsAtFinalElement(tesseract::RIL_TEXTLINE, tesseract::RIL_SYMBOL) && it.Next(tesseract::RIL_SYMBOL));
        lines.push_back(std::move(line));
    } while (it.Next(tesseract::RIL_TEXTLINE));
    return lines;
}

class TesseractEngine final : public Engine {
public:
    explicit TesseractEngine(const EngineOptions& options) : layout_(options.layout) {
        const std::string data = dataFolder(options.tessdata).string();
        ready_ = api_.Init(data.c_str(), options.languages.c_str(), tesseract::OEM_LSTM_ONLY) == 0;
        if (!ready_) return;
        // Tesseract's own chatter would break our one-line diagnostics.
        api_.SetVariable("debug_file", "/dev/null");
        api_.SetPageSegMode(modeOf(layout_));
    }

    ~TesseractEngine() override {
        api_.End();
        // The library keeps the dictionaries it loaded for the next engine, for the life of the
        // process; those no other engine uses go with this one.
        tesseract::TessBaseAPI::ClearPersistentCache();
    }

    bool ready() const override { return ready_; }

    std::optional<std::vector<TextLine>> recognize(Pix* image, std::optional<EngineOptions::Layout> layout) override {
        if (!ready_ || image == nullptr) return std::nullopt;
        keepOpenMPOnThisThread();
        api_.SetPageSegMode(modeOf(layout.value_or(layout_)));
        ClearAfter clear(api_);
        api_.SetImage(image);
        if (api_.Recognize(nullptr) != 0) return std::nullopt;
        std::unique_ptr<tesseract::ResultIterator> result(api_.GetIterator());
        // No iterator: the page held nothing to read, which is a result too.
        return result ? linesOf(*result) : std::vector<TextLine>{};
    }

private:
    tesseract::TessBaseAPI api_;
    EngineOptions::Layout layout_;
    bool ready_ = false;
};

}  // namespace
}  // namespace zent::ocr

extern "C" __attribute__((visibility("default"))) zent::ocr::Engine* zent_ocr_make_engine(const zent::ocr::EngineOptions& options) {
    return new zent::ocr::TesseractEngine(options);
}
static_assert(std::is_same_v<decltype(&zent_ocr_make_engine), zent::ocr::MakePluginEngine>);
