#pragma once
// Pictures of known text for the engine tests, drawn on the spot.
#include "ZentOCR/Engine.h"
#include "ZentOCR/PixImage.h"

#include <string>
#include <vector>

namespace zent::ocr::testing {

// Black lines of text on white in Noto Sans CJK SC, one below the other.
PixPtr drawText(const std::vector<std::string>& lines);

// The texts of a result's lines, without their line breaks and trailing spaces; none for a
// failed recognition.
std::vector<std::string> linesOf(const std::optional<std::vector<TextLine>>& result);

}  // namespace zent::ocr::testing
