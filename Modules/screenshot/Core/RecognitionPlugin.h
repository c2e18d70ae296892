#pragma once
// What the recognition plug-in exports: the recogniser with the image and barcode libraries it
// links (leptonica and its codecs, zxing), which a backend maps only once an image is read.
// Both sides are built together, so the interface is plain C++ behind a C name.
#include "screenshot/Core/TextRecognizer.h"
#include "screenshot/Shared/ShotTypes.h"

#include "ZentOCR/ImageHeader.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace screenshot {

class Recognition {
public:
    // A request refused for its parameters. It comes back as a value, not thrown: the plug-in
    // has its own copy of the error types.
    struct Refusal {
        std::int64_t code = 0;
        std::string message;
    };
    struct Outcome {
        RecognizeResult result;
        std::optional<Refusal> refusal;
    };

    virtual ~Recognition() = default;

    // ImageRecognizer::recognize.
    virtual Outcome recognize(const std::string& path, const std::string& mode) = 0;
    virtual std::size_t loadedEngines() const = 0;
    // zent::ocr::declaredSize, which reads most formats' headers through the image library.
    virtual std::optional<zent::ocr::ImageSize> imageSize(std::string_view bytes) const = 0;
};

using MakeRecognition = Recognition* (*)(const TextRecognizer::Options& options);

inline constexpr const char* recognitionPluginFileName = "zent-screenshot-recognition.so";
inline constexpr const char* makeRecognitionSymbol = "zent_screenshot_make_recognition";

}  // namespace screenshot
