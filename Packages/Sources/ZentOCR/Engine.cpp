#include "ZentOCR/Engine.h"

#include <leptonica/allheaders.h>
#include <omp.h>
#include <tesseract/baseapi.h>
#include <tesseract/resultiterator.h>

#include <cstdlib>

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

}  // namespace

Engine::Engine(const EngineOptions& options) : api_(std::make_unique<tesseract::TessBaseAPI>()), layout_(options.layout) {
    const std::string data = dataFolder(options.tessdata).string();
    ready_ = api_->Init(data.c_str(), options.languages.c_str(), tesseract::OEM_LSTM_ONLY) == 0;
    if (!ready_) return;
    // Tesseract's own chatter would break our one-line diagnostics.
    api_->SetVariable("debug_file", "/dev/null");
    api_->SetPageSegMode(modeOf(layout_));
}

Engine::~Engine() {
    api_.reset();
    // The library keeps the dictionaries it loaded for the next engine, for the life of the
    // process; those no other engine uses go with this one.
    tesseract::TessBaseAPI::ClearPersistentCache();
}

bool Engine::recognize(Pix* image, const std::function<void(tesseract::ResultIterator&)>& visit,
                       std::optional<EngineOptions::Layout> layout) {
    if (!ready_ || image == nullptr) return false;
    keepOpenMPOnThisThread();
    api_->SetPageSegMode(modeOf(layout.value_or(layout_)));
    ClearAfter clear(*api_);
    api_->SetImage(image);
    if (api_->Recognize(nullptr) != 0) return false;
    std::unique_ptr<tesseract::ResultIterator> result(api_->GetIterator());
    // No iterator: the page held nothing to read, which is a result too.
    if (result) visit(*result);
    return true;
}

}  // namespace zent::ocr
