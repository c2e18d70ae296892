#pragma once
// The text lines of an image, with a box around each character, read by the shared engines.
// The engines analyse the page (blocks, columns); what that analysis drops as noise but looks
// like text (the closing brace of code) gets a second look. Columns the engine reads as one
// line are parted again at their wide gap.
#include "screenshot/Core/TextObservation.h"
#include "ZentOCR/EnginePool.h"

#include <optional>
#include <vector>

struct Pix;

namespace screenshot {

class TextRecognizer {
public:
    using Options = zent::ocr::EnginePool::Options;

    // `secondLook` false: the engine's page analysis alone (for measuring what the second look costs).
    explicit TextRecognizer(Options options, bool secondLook = true);

    // The lines of the image in reading order; none when the engine cannot be loaded or fails.
    std::optional<std::vector<TextObservation>> observe(Pix* image);

    std::size_t loadedEngines() const { return engines_.loadedEngines(); }

private:
    zent::ocr::EnginePool engines_;
    bool secondLook_;
};

}  // namespace screenshot
