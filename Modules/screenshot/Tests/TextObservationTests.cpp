#include "screenshot/Core/TextObservation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace screenshot {
namespace {

using Piece = TextObservation::Piece;

// A line whose characters are one byte each; `rects` holds the place of each character, or
// none where the recogniser could not place it.
TextObservation asciiLine(const std::string& text, const std::vector<std::optional<NormRect>>& rects,
                          NormRect bounds = {0.1, 0.1, 0.8, 0.1}) {
    TextObservation observation;
    observation.bounds = bounds;
    TextObservation::Candidate candidate{text, {}};
    for (std::size_t i = 0; i < rects.size(); ++i)
        if (rects[i]) candidate.pieces.push_back(Piece{i, i + 1, *rects[i]});
    observation.best = candidate;
    return observation;
}

void expectBox(const OCRBox& box, const std::string& t, std::int64_t line, double x, double y, double w, double h) {
    EXPECT_EQ(box.t, t);
    EXPECT_EQ(box.l, line);
    EXPECT_NEAR(box.x, x, 1e-12) << t;
    EXPECT_NEAR(box.y, y, 1e-12) << t;
    EXPECT_NEAR(box.w, w, 1e-12) << t;
    EXPECT_NEAR(box.h, h, 1e-12) << t;
}

TEST(TextLayout, EveryPlacedCharacterGetsExactlyItsOwnBox) {
    auto layout = layoutObservations({asciiLine("ab", {NormRect{0.1, 0.2, 0.05, 0.1}, NormRect{0.2, 0.25, 0.05, 0.08}})});
    EXPECT_EQ(layout.lines, std::vector<std::string>{"ab"});
    ASSERT_EQ(layout.boxes.size(), 2u);
    expectBox(layout.boxes[0], "a", 0, 0.1, 0.2, 0.05, 0.1);
    expectBox(layout.boxes[1], "b", 0, 0.2, 0.25, 0.05, 0.08);
}

TEST(TextLayout, UnplacedCharactersShareTheGapAfterTheCharacterBeforeThem) {
    // The character before a gap and the one after it sit at different heights: spread boxes
    // take the place and height of the one before.
    const NormRect a{0.1, 0.2, 0.05, 0.1};
    const NormRect b{0.3, 0.25, 0.05, 0.08};
    struct Expected {
        std::string t;
        double x, y, w, h;
    };
    struct Case {
        const char* name;
        TextObservation line;
        std::vector<Expected> boxes;
    };
    const Case cases[] = {
        {"one gap", asciiLine("a b", {a, std::nullopt, b}),
         {{"a", 0.1, 0.2, 0.05, 0.1}, {" ", 0.15, 0.2, 0.15, 0.1}, {"b", 0.3, 0.25, 0.05, 0.08}}},
        {"two in one gap", asciiLine("a  b", {a, std::nullopt, std::nullopt, b}),
         {{"a", 0.1, 0.2, 0.05, 0.1}, {" ", 0.15, 0.2, 0.075, 0.1}, {" ", 0.225, 0.2, 0.075, 0.1}, {"b", 0.3, 0.25, 0.05, 0.08}}},
        // Overlapping neighbours leave no gap: the unplaced ones sit where the next starts,
        // without width, never inside it.
        {"negative gap", asciiLine("a  b", {a, std::nullopt, std::nullopt, NormRect{0.12, 0.25, 0.05, 0.08}}),
         {{"a", 0.1, 0.2, 0.05, 0.1}, {" ", 0.12, 0.2, 0, 0.1}, {" ", 0.12, 0.2, 0, 0.1}, {"b", 0.12, 0.25, 0.05, 0.08}}},
        // At the end of the line they run on to the right, 0.006 each.
        {"trailing", asciiLine("a..", {a, std::nullopt, std::nullopt}),
         {{"a", 0.1, 0.2, 0.05, 0.1}, {".", 0.15, 0.2, 0.006, 0.1}, {".", 0.156, 0.2, 0.006, 0.1}}},
        // Before the first placed character nothing is known: no boxes.
        {"leading", asciiLine("..b", {std::nullopt, std::nullopt, b}), {{"b", 0.3, 0.25, 0.05, 0.08}}},
        // A rectangle without width counts as no place.
        {"flat rectangle", asciiLine("ab", {a, NormRect{0.3, 0.25, 0, 0.08}}),
         {{"a", 0.1, 0.2, 0.05, 0.1}, {"b", 0.15, 0.2, 0.006, 0.1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto layout = layoutObservations({c.line});
        ASSERT_EQ(layout.boxes.size(), c.boxes.size());
        for (std::size_t i = 0; i < c.boxes.size(); ++i) {
            const Expected& e = c.boxes[i];
            expectBox(layout.boxes[i], e.t, 0, e.x, e.y, e.w, e.h);
        }
    }
}

TEST(TextLayout, ALineWithoutAnyPlacedCharacterGetsOneBoxForTheWholeLine) {
    const NormRect bounds{0.05, 0.3, 0.5, 0.04};
    auto layout = layoutObservations({asciiLine("abc", {std::nullopt, std::nullopt, std::nullopt}, bounds),
                                      asciiLine("", {}, bounds)});
    ASSERT_EQ(layout.boxes.size(), 2u);
    expectBox(layout.boxes[0], "abc", 0, 0.05, 0.3, 0.5, 0.04);
    expectBox(layout.boxes[1], "", 1, 0.05, 0.3, 0.5, 0.04);
}

TEST(TextLayout, AnObservationWithoutAReadingKeepsItsIndex) {
    TextObservation unread;
    unread.bounds = {0, 0, 1, 0.1};
    auto layout = layoutObservations({unread, asciiLine("x", {NormRect{0.1, 0.5, 0.02, 0.05}})});
    EXPECT_EQ(layout.lines, std::vector<std::string>{"x"});
    ASSERT_EQ(layout.boxes.size(), 1u);
    EXPECT_EQ(layout.boxes[0].l, 1);  // beyond the last index of `lines`
}

TEST(TextLayout, BoxesFollowUserPerceivedCharactersNotCodePoints) {
    // "é" as e + combining acute, and a flag of two regional indicators: two characters.
    const std::string text = "e\xCC\x81\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3";
    TextObservation observation;
    TextObservation::Candidate candidate{text, {}};
    candidate.pieces.push_back(Piece{0, 1, NormRect{0.1, 0.1, 0.02, 0.05}});   // the e alone
    candidate.pieces.push_back(Piece{1, 3, NormRect{0.1, 0.08, 0.02, 0.02}});  // its accent, placed apart
    candidate.pieces.push_back(Piece{3, text.size(), NormRect{0.2, 0.1, 0.03, 0.05}});
    observation.best = candidate;
    auto layout = layoutObservations({observation});
    ASSERT_EQ(layout.boxes.size(), 2u);
    // The accented letter's box covers both of its pieces.
    expectBox(layout.boxes[0], "e\xCC\x81", 0, 0.1, 0.08, 0.02, 0.07);
    expectBox(layout.boxes[1], "\xF0\x9F\x87\xA8\xF0\x9F\x87\xB3", 0, 0.2, 0.1, 0.03, 0.05);
}

}  // namespace
}  // namespace screenshot
