/*
 * Forwards recognition requests to an object made by a plug-in that is loaded on first use.
 * recognize and imageSize both go through loaded(), which creates the object at most once under
 * the mutex and hands out a raw pointer; loadedEngines only looks at what is already there.
 */
#include "screenshot/Core/LazyRecognition.h"

#include "ZentBase/ProgramPlugin.h"
#include "ZentProto/RPC.h"

#include <cstdio>

namespace screenshot {

LazyRecognition::LazyRecognition(TextRecognizer::Options options, std::filesystem::path plugin)
    : options_(std::move(options)),
      plugin_(plugin.empty() ? zent::besideProgram(recognitionPluginFileName) : std::move(plugin)) {}

Recognition* LazyRecognition::loaded() {
    std::lock_guard guard(mutex_);
    if (recognition_) return recognition_.get();
    try {
        auto make = zent::keptPluginEntry<MakeRecognition>(plugin_, makeRecognitionSymbol);
        recognition_.reset(make(options_));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "screenshot: recognition unavailable: %s\n", error.what());
    }
    return recognition_.get();
}

RecognizeResult LazyRecognition::recognize(const std::string& path, const std::string& mode) {
    // The lock is released before the work starts, so requests can overlap; the pointer stays
    // valid because recognition_ is never replaced once set.
    Recognition* recognition = loaded();
    if (recognition == nullptr) return {};
    Recognition::Outcome outcome = recognition->recognize(path, mode);
    if (outcome.refusal) throw zent::RPCError(outcome.refusal->code, outcome.refusal->message);
    return std::move(outcome.result);
}

std::optional<zent::ocr::ImageSize> LazyRecognition::imageSize(std::string_view bytes) {
    Recognition* recognition = loaded();
    return recognition != nullptr ? recognition->imageSize(bytes) : std::nullopt;
}

std::size_t LazyRecognition::loadedEngines() const {
    std::lock_guard guard(mutex_);
    return recognition_ ? recognition_->loadedEngines() : 0;
}

}  // namespace screenshot
