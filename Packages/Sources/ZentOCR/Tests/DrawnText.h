#pragma once
// Pictures of known text for the engine tests, drawn on the spot.
#include "ZentOCR/PixImage.h"

#include <string>
#include <vector>

namespace tesseract {
class ResultIterator;
}

namespace zent::ocr::testing {

// Black lines of text on white in Noto Sans CJK SC, one below the other.
PixPtr drawText(const std::vector<std::string>& lines);

// The text lines of a result, without their line breaks.
std::vector<std::string> linesOf(tesseract::ResultIterator& result);

}  // namespace zent::ocr::testing
