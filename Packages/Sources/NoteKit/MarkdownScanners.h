#pragma once
// Linear-time scanners that find exactly what the link and emphasis patterns find.
// The patterns' lazy bodies make ICU try every opener against the rest of the line, which is
// quadratic on a long line full of unmatched delimiters; these scanners precompute, for every
// position, the next closer and the next character that `.` refuses, so each opener costs O(1).
// The tests hold them to the ICU patterns on random text.
#include "NoteKit/MarkdownTypes.h"

#include <cstdint>
#include <vector>

namespace note::MarkdownScanners {

enum class Emphasis { boldItalic, bold, strike, italicStar, italicUnderscore };

// All matches of the emphasis pattern in [begin, end) of `text`, in order, as the pattern would
// find them with opaque region bounds.
std::vector<MDRange> findEmphasis(Emphasis pattern, const char16_t* text, std::int32_t begin, std::int32_t end);

struct LinkMatch {
    MDRange whole;
    bool image = false;  // group 1 is "!"
    MDRange label;       // group 2
    MDRange target;      // group 3
};

// All matches of the link pattern in [begin, end) of `text`, in order.
std::vector<LinkMatch> findLinks(const char16_t* text, std::int32_t begin, std::int32_t end);

}  // namespace note::MarkdownScanners
