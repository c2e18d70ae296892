#pragma once
// The fifteen patterns of the line and inline parsers, compiled once per process and shared
// read-only; each thread gets its own matchers because a matcher carries match state.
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
