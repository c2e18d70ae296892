// The term finder against a plain search: every start place, every range end, terms of every
// length, whichever bytes it screens for.
#include "clipboard/Core/TermFinder.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

using namespace clipboard;

namespace {

// Few distinct bytes, so that the screened bytes often sit in place without the whole term.
const char* const finderPieces[] = {"a", "b", "ab", "ba", "剪", "贴", "剪贴", " ", "\n", "#1", "aab"};

std::string piecesText(std::mt19937& random, std::size_t bytes) {
    std::string text;
    while (text.size() < bytes) text += finderPieces[random() % std::size(finderPieces)];
    return text;
}

TEST(TermFinder, FindsTheFirstPlaceAsAPlainSearchDoes) {
    std::mt19937 random(27);
    // Counts that rank the bytes the way the texts do, the other way round, and not at all:
    // each screens a different pair of the term's bytes.
    std::string sample = piecesText(random, 4000);
    ByteCounts real = sampleByteCounts(sample);
    ByteCounts reversed{};
    for (std::size_t i = 0; i < reversed.size(); ++i) reversed[i] = 100000 - real[i];
    const ByteCounts* counts[] = {&real, &reversed, nullptr};
    ByteCounts none{};

    std::size_t found = 0, missed = 0;
    for (int round = 0; round < 40; ++round) {
        std::string text = piecesText(random, 1 + random() % 300);
        // Exactly the text's bytes, so that a read past the range's end leaves the allocation.
        auto bytes = std::make_unique<char[]>(text.size());
        std::copy(text.begin(), text.end(), bytes.get());
        for (int t = 0; t < 12; ++t) {
            std::string term;
            if (t % 3 == 0) {
                term = piecesText(random, 1 + random() % 6);  // often missing
            } else {
                std::size_t at = random() % text.size();
                term = text.substr(at, 1 + random() % 24);  // present, from 1 to 24 bytes
            }
            for (const ByteCounts* c : counts) {
                TermFinder finder(term, c ? *c : none);
                for (std::size_t from = 0; from <= text.size(); from += 1 + from / 4)
                    for (std::size_t to = text.size(); to + 33 >= text.size() && to >= from; --to) {
                        std::string_view range(bytes.get() + from, to - from);
                        std::size_t expected = range.find(term);
                        const char* got = finder.find(bytes.get() + from, bytes.get() + to);
                        ASSERT_EQ(got ? static_cast<std::size_t>(got - range.data()) : std::string_view::npos, expected)
                            << "term [" << term << "] in [" << range << "]";
                        (expected == std::string_view::npos ? missed : found) += 1;
                        if (to == from) break;
                    }
            }
        }
    }
    EXPECT_GT(found, 5000u) << missed;
    EXPECT_GT(missed, 5000u) << found;
}

TEST(TermFinder, EmptyTermsAndEmptyRanges) {
    ByteCounts counts{};
    std::string text = "剪贴板 abc";
    const char* begin = text.data();
    const char* end = begin + text.size();
    EXPECT_EQ(TermFinder("", counts).find(begin, end), begin);
    EXPECT_EQ(TermFinder("", counts).find(end, end), end);
    EXPECT_EQ(TermFinder("a", counts).find(end, end), nullptr);
    EXPECT_EQ(TermFinder("abc", counts).find(begin, end - 1), nullptr);  // cut by the range's end
    EXPECT_EQ(TermFinder("abc", counts).find(begin, end), end - 3);
    EXPECT_EQ(TermFinder("贴", counts).find(begin + 4, end), nullptr);  // starts inside the character
    EXPECT_EQ(TermFinder("贴", counts).find(begin + 3, end), begin + 3);
}

TEST(TermFinder, SampledCountsFollowTheText) {
    // A long text is sampled, not read whole, and the sample still tells rare from common.
    std::string text(3 << 20, 'a');
    for (std::size_t i = 0; i < text.size(); i += 1000) text[i] = 'q';
    ByteCounts counts = sampleByteCounts(text);
    EXPECT_GT(counts['a'], 100 * counts['q']);
    EXPECT_GT(counts['q'], 0u);
    EXPECT_EQ(counts['z'], 0u);
    EXPECT_LT(counts['a'] + counts['q'], text.size() / 4);

    // A short one is counted whole, every byte, whatever its length.
    for (std::size_t size : {0, 1, 3, 4, 5, 7, 1001, 65536}) {
        std::string shortText(size, '\0');
        for (std::size_t i = 0; i < size; ++i) shortText[i] = static_cast<char>(i * 37 % 11 == 0 ? 200 : 'a' + i % 3);
        ByteCounts exact{};
        for (unsigned char byte : shortText) ++exact[byte];
        EXPECT_EQ(sampleByteCounts(shortText), exact) << size;
    }
}

}  // namespace
