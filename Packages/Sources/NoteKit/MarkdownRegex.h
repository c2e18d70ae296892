#pragma once
// The fifteen patterns that define the line and inline parsers, compiled once per process and
// shared read-only; each thread gets its own matchers because a matcher carries match state.
// The parser runs only the image-line pattern itself: hand-written scanners stand in for the
// others on every line, and the tests hold those scanners to these patterns.
#include <unicode/regex.h>
#include <unicode/unistr.h>

namespace note::MarkdownRegex {

enum Id {
    fence, hr, heading, closingHashes, quote, bullet, ordered, imageLine, link, autolink,
    boldItalic, bold, strike, italicStar, italicUnderscore,
    count
};

const icu::RegexPattern& pattern(Id id);

// This thread's matcher for the pattern, reset onto `input` (which must outlive its use).
icu::RegexMatcher& matcher(Id id, const icu::UnicodeString& input);

}  // namespace note::MarkdownRegex
