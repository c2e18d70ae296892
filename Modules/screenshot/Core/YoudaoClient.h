#pragma once
// ocr.custom: one image through the Youdao cloud OCR API (v3 signature) with the user's own
// application key and secret, which arrive with every request and are never stored or logged.
#include "screenshot/Shared/ShotTypes.h"

#include "ZentBase/Clock.h"
#include "ZentOCR/ImageHeader.h"
#include "ZentProto/JSONValue.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace screenshot {

class YoudaoClient {
public:
    static constexpr const char* defaultBaseUrl = "https://openapi.youdao.com";

    struct Options {
        std::string baseUrl = defaultBaseUrl;  // the request goes to baseUrl + "/ocrapi"
        std::chrono::milliseconds timeout{20'000};
        // The pixels the image's header declares, for the word boxes; empty or none: no boxes.
        std::function<std::optional<zent::ocr::ImageSize>(std::string_view bytes)> imageSize = {};
    };

    YoudaoClient(Options options, const zent::Clock& clock) : options_(std::move(options)), clock_(clock) {}

    // Throws RPCError -32603 "未配置有道凭据" or -32602 "读不到图片", RPCError -32603 for an
    // error code of the service, and the transport's or the JSON reader's own error otherwise.
    CustomOCRResponse recognize(const CustomOCRParams& params) const;

    // What the signature covers of the Base64 image: all of it up to 20 characters, else its
    // first 10, its length and its last 10.
    static std::string signatureInput(std::string_view img);

    // The service's answer as text and word boxes; `width` and `height` are the image's pixels
    // (0 when unknown: then there are no boxes).
    static CustomOCRResponse readReply(const zent::JSONValue& reply, double width, double height);

private:
    Options options_;
    const zent::Clock& clock_;
};

// Salts taken so far by this process; each signed request takes the next one.
std::int64_t nextSaltSequence();

}  // namespace screenshot
