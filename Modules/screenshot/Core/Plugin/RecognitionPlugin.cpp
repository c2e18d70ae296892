// The recognition plug-in: the recogniser and the libraries that read images and codes.
#include "screenshot/Core/RecognitionPlugin.h"

#include "screenshot/Core/ImageRecognizer.h"

#include "ZentProto/RPC.h"

#include <leptonica/allheaders.h>

#include <mutex>
#include <type_traits>

namespace screenshot {
namespace {

class PluginRecognition final : public Recognition {
public:
    explicit PluginRecognition(const TextRecognizer::Options& options) : recognizer_(options) {}

    Outcome recognize(const std::string& path, const std::string& mode) override {
        try {
            return Outcome{recognizer_.recognize(path, mode), std::nullopt};
        } catch (const zent::RPCError& refused) {
            return Outcome{{}, Refusal{refused.code, refused.message}};
        }
    }

    std::size_t loadedEngines() const override { return recognizer_.loadedEngines(); }

    std::optional<zent::ocr::ImageSize> imageSize(std::string_view bytes) const override { return zent::ocr::declaredSize(bytes); }

private:
    ImageRecognizer recognizer_;
};

}  // namespace
}  // namespace screenshot

extern "C" __attribute__((visibility("default"))) screenshot::Recognition* zent_screenshot_make_recognition(
    const screenshot::TextRecognizer::Options& options) {
    // The image library's own messages would break our one-line diagnostics; an unreadable
    // image answers the empty result.
    static std::once_flag quiet;
    std::call_once(quiet, [] { setMsgSeverity(L_SEVERITY_NONE); });
    return new screenshot::PluginRecognition(options);
}
static_assert(std::is_same_v<decltype(&zent_screenshot_make_recognition), screenshot::MakeRecognition>);
