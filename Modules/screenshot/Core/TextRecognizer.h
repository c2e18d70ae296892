#pragma once
// The text lines of an image, with a box around each character, read by the shared engines.
// The engines read the picture as one block: their page analysis drops short indented lines
// (the closing brace of code). Columns side by side come back as one engine line and are
// parted again at their wide gap.
#include "screenshot/Core/TextObservation.h"
#include "ZentOCR/EnginePool.h"

#include <optional>
#include <vector>

struct Pix;

namespace screenshot {

class TextRecognizer {
public:
    using Options = zent::ocr::EnginePool::Options;

    explicit TextRecognizer(Options options);

    // The lines of the image in reading order; none when the engine cannot be loaded or fails.
    std::optional<std::vector<TextObservation>> observe(Pix* image);

private:
    zent::ocr::EnginePool engines_;
};

}  // namespace screenshot
