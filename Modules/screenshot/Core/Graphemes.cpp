/*
 * Splits UTF-8 text into grapheme clusters with ICU's root-locale character iterator and cuts
 * prefixes at those same boundaries, so a cut never lands inside a cluster.
 */
#include "screenshot/Core/Graphemes.h"

#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <memory>

namespace screenshot {

std::vector<std::pair<std::size_t, std::size_t>> graphemeRanges(std::string_view text) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    if (text.empty()) return ranges;
    UErrorCode status = U_ZERO_ERROR;
    UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    std::unique_ptr<icu::BreakIterator> breaks(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_SUCCESS(status) && breaks) breaks->setText(utext, status);
    // One status runs through all three ICU calls, so a failure in any of them, setText included,
    // ends here.
    if (U_FAILURE(status) || !breaks) {
        // Without ICU's tables every byte would be a character; one range keeps the text whole.
        utext_close(utext);
        ranges.emplace_back(0, text.size());
        return ranges;
    }
    // Indexes of a UTF-8 UText are byte offsets.
    std::int32_t start = breaks->first();
    for (std::int32_t end = breaks->next(); end != icu::BreakIterator::DONE; start = end, end = breaks->next())
        ranges.emplace_back(static_cast<std::size_t>(start), static_cast<std::size_t>(end));
    utext_close(utext);
    return ranges;
}

std::string prefixCharacters(std::string_view text, std::size_t count) {
    auto ranges = graphemeRanges(text);
    if (ranges.size() <= count) return std::string(text);
    // ranges[count] is the first cluster left out, and its start is the cut: for "e", U+0301, "a"
    // the ranges are [0,3) and [3,4), so count 1 keeps 3 bytes.
    return std::string(text.substr(0, ranges[count].first));
}

}  // namespace screenshot
