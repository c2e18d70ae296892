/*
 * Builds the routing table that hands each request to its worker. The recogniser lives as long as
 * the backend, while the cloud client and the translator are made anew for each request. The cloud
 * address is set at construction and again by mod.settingsChanged; it is written and read under
 * one mutex, and a request keeps the address it started with.
 */
#include "screenshot/Core/ScreenshotBackend.h"

#include "screenshot/Core/AITranslator.h"

#include "ZentModuleRuntime/ModuleRuntime.h"
#include "ZentModuleRuntime/PathArgument.h"

namespace screenshot {
namespace {

// host.ai.config waits this long for the shell, like every capability call.
constexpr double aiConfigTimeoutSeconds = 10.0;

}  // namespace

ScreenshotBackend::ScreenshotBackend(const zent::JSONValue& settings, const zent::Clock& clock,
                                     TextRecognizer::Options recognizer)
    : clock_(clock), recognizer_(std::move(recognizer)), youdaoBaseUrl_(YoudaoClient::defaultBaseUrl) {
    applySettings(settings);
}

// A missing, non-string or empty youdaoBaseUrl gives the default, so settings that no longer hold
// the key also undo an earlier custom address.
void ScreenshotBackend::applySettings(const zent::JSONValue& settings) {
    const zent::JSONValue* url = zent::moduleSettingsOf(settings, "screenshot").get("youdaoBaseUrl");
    std::string chosen = url != nullptr && url->stringValue() != nullptr && !url->stringValue()->empty()
                             ? *url->stringValue()
                             : YoudaoClient::defaultBaseUrl;
    std::lock_guard guard(mutex_);
    youdaoBaseUrl_ = std::move(chosen);
}

YoudaoClient ScreenshotBackend::youdao() {
    std::lock_guard guard(mutex_);
    YoudaoClient::Options options{youdaoBaseUrl_};
    // Image sizes come from the recogniser, so a cloud request that asks for one can load the
    // plug-in too.
    options.imageSize = [this](std::string_view bytes) { return recognizer_.imageSize(bytes); };
    return YoudaoClient(std::move(options), clock_);
}

// The handlers capture this, so the backend must outlive the router it returns.
zent::Router ScreenshotBackend::router() {
    zent::Router r;
    // Each request already has a thread of its own; the recogniser's engine pool bounds how
    // many images are read at once.
    r.on<RecognizeParams>("vision.recognize", [this](const RecognizeParams& params, zent::HostLink&) {
        return recognizer_.recognize(zent::checkedPath(params.path, "path"), params.mode);
    });
    r.on<CustomOCRParams>("ocr.custom", [this](const CustomOCRParams& params, zent::HostLink&) {
        zent::checkedPath(params.path, "path");
        return youdao().recognize(params);
    });
    // The translator keeps a reference to the request's host link, so it is built inside each
    // handler and gone before the handler returns.
    auto translator = [](zent::HostLink& host) {
        return AITranslator([&host] { return host.call("host.ai.config", zent::JSONValue(zent::JSONObject()), aiConfigTimeoutSeconds); });
    };
    r.on<TextParams>("translate.text", [translator](const TextParams& params, zent::HostLink& host) {
        return translator(host).translate(params);
    });
    r.on("translate.aiStatus", [translator](const zent::JSONValue&, zent::HostLink& host) {
        return zent::encode(translator(host).status());
    });
    r.on("mod.settingsChanged", [this](const zent::JSONValue& settings, zent::HostLink&) {
        applySettings(settings);
        return zent::JSONValue();
    });
    r.on("mod.wake", [](const zent::JSONValue&, zent::HostLink&) { return zent::JSONValue(); });
    return r;
}

}  // namespace screenshot
