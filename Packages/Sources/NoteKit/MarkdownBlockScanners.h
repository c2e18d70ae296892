#pragma once
// Hand-written matchers for the block patterns of the line classifier (code fence, thematic
// break, heading, closing hashes, quote prefix, bullet and ordered items). Each finds exactly
// what its pattern finds when matched at the start of the line (the closing hashes: searched
// in a text of their own); the tests hold them to the patterns on random lines. A line costs
// one pass over its first units instead of a regular-expression match per candidate kind.
#include "NoteKit/MarkdownTypes.h"

#include <cstdint>
#include <optional>

namespace note::MarkdownBlockScanners {

// "^(\s{0,3})(`{3,}|~{3,})(.*)$": the fence run (group 2) and the info string (group 3).
struct FenceMatch {
    MDRange run;
    MDRange info;
};
std::optional<FenceMatch> matchFence(const char16_t* u, std::int32_t length);

// "^\s{0,3}([-*_])(?:[ \t]*\1){2,}[ \t]*$"
bool matchThematicBreak(const char16_t* u, std::int32_t length);

// "^(\s{0,3})(#{1,6})([ \t]+|$)": the hashes (group 2) and the end of the whole match.
struct HeadingMatch {
    MDRange hashes;
    std::int32_t end = 0;
};
std::optional<HeadingMatch> matchHeading(const char16_t* u, std::int32_t length);

// "[ \t]+#+[ \t]*$" searched in [from, length) as a text of its own; the match, if any.
std::optional<MDRange> findClosingHashes(const char16_t* u, std::int32_t from, std::int32_t length);

// "^(?:\s{0,3}>[ \t]?)+": the end of the match, if any.
std::optional<std::int32_t> matchQuotePrefix(const char16_t* u, std::int32_t length);

// "^([ \t]*)([-*+])([ \t]+|$)(\[[ xX]\](?:[ \t]+|$))?" and
// "^([ \t]*)(\d{1,9})([.)])([ \t]+|$)(\[[ xX]\](?:[ \t]+|$))?".
struct ListItemMatch {
    MDRange indent;  // group 1
    MDRange marker;  // the bullet, or the digits and the delimiter
    MDRange digits;  // ordered items only
    std::int32_t end = 0;
    std::optional<MDRange> box;  // the task box with the blanks after it
};
std::optional<ListItemMatch> matchBullet(const char16_t* u, std::int32_t length);
std::optional<ListItemMatch> matchOrdered(const char16_t* u, std::int32_t length);

}  // namespace note::MarkdownBlockScanners
