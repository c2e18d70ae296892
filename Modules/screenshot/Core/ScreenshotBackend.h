#pragma once
// The screenshot module's backend: no store, no files, no events; four methods over on-device
// recognition, the cloud OCR client and the AI translator, and the shell's two mod.* calls.
#include "screenshot/Core/LazyRecognition.h"
#include "screenshot/Core/YoudaoClient.h"

#include "ZentBase/Clock.h"
#include "ZentModuleRuntime/HostLink.h"
#include "ZentModuleRuntime/Router.h"
#include "ZentProto/JSONValue.h"

#include <memory>
#include <mutex>
#include <string>

namespace screenshot {

class ScreenshotBackend {
public:
    // `settings` is the whole settings object of the hello answer. Of the module's own keys
    // the backend reads only `youdaoBaseUrl`, where the cloud service lives (tests point it
    // at a local server).
    ScreenshotBackend(const zent::JSONValue& settings, const zent::Clock& clock, TextRecognizer::Options recognizer = {});

    zent::Router router();

private:
    YoudaoClient youdao();
    void applySettings(const zent::JSONValue& settings);

    const zent::Clock& clock_;
    LazyRecognition recognizer_;
    mutable std::mutex mutex_;
    std::string youdaoBaseUrl_;
};

}  // namespace screenshot
