#pragma once
// Linear-time scanners that find exactly what the link, bare-URL and emphasis patterns find.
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

// The same, for a caller that already knows where the delimiters may be: `delimiters` holds,
// in order, at least every position in the range of a delimiter of the pattern ("*", "_" or
// "~"), `stops` at least every position of a unit that `.` refuses; positions whose unit is
// no longer such a character are passed over. The matches are appended to `found`.
void appendEmphasis(Emphasis pattern, const char16_t* text, std::int32_t begin, std::int32_t end,
                    const std::vector<std::int32_t>& delimiters, const std::vector<std::int32_t>& stops,
                    std::vector<MDRange>& found);

struct LinkMatch {
    MDRange whole;
    bool image = false;  // group 1 is "!"
    MDRange label;       // group 2
    MDRange target;      // group 3
};

// All matches of the link pattern in [begin, end) of `text`, in order.
std::vector<LinkMatch> findLinks(const char16_t* text, std::int32_t begin, std::int32_t end);
void appendLinks(const char16_t* text, std::int32_t begin, std::int32_t end, std::vector<LinkMatch>& found);

// All matches of the bare-URL pattern in [begin, end) of `text`, in order, as the pattern finds
// them in a text that holds only that range.
void appendAutolinks(const char16_t* text, std::int32_t begin, std::int32_t end, std::vector<MDRange>& found);

}  // namespace note::MarkdownScanners
