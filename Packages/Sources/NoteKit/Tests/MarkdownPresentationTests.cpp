/*
 * Checks how the spans of a parsed line are flattened into display runs.
 * MarkdownPresentation::runs turns the line into consecutive runs that cover it without gaps or
 * overlaps, and coalesce shows the merging rule on its own. The active flag decides whether syntax
 * characters are shown as markers or hidden, and hiddenRanges reports just the hidden parts.
 */
#include "MarkdownTestSupport.h"
#include "NoteKit/MarkdownDocument.h"
#include "NoteKit/MarkdownPresentation.h"

#include <gtest/gtest.h>

namespace note {
namespace {

using namespace note::testing;
using T = MDTraits;

// Calling front() relies on the document having a line even for empty text, which the first row of
// the runs table uses. The line is returned by value because the document is a temporary.
MDLine lineOf(const char16_t* text) { return MarkdownDocument(U(text)).lines().front(); }

MDRun run(int32_t location, int32_t length, std::uint32_t traits, std::optional<std::u16string> link = std::nullopt) {
    return {{location, length}, {traits}, std::move(link)};
}

// In the table, imageAvailable changes the result for an inactive image line: with the image at
// hand all 13 units are hidden, without it the alt text remains visible as a link.
struct RunCase {
    const char16_t* text;
    bool active;
    bool imageAvailable;
    std::vector<MDRun> runs;
};

// Neighbouring units with equal traits and link share a run, even when they come from different
// spans. In the active "- [x] done" the bullet prefix and the checkbox form one marker run of 5
// units, while an inactive line keeps them apart. An empty line has no runs at all, and ordered
// numbers look the same in both states.
TEST(MarkdownPresentation, Runs) {
    for (const RunCase& c : std::vector<RunCase>{
             {u"", false, false, {}},
             {u"a **b** c", false, false, {run(0, 2, 0), run(2, 2, T::hidden), run(4, 1, T::bold), run(5, 2, T::hidden), run(7, 2, 0)}},
             {u"a **b** c", true, false, {run(0, 2, 0), run(2, 2, T::marker), run(4, 1, T::bold), run(5, 2, T::marker), run(7, 2, 0)}},
             {u"# Title", false, false, {run(0, 2, T::hidden), run(2, 5, 0)}},
             {u"- item", false, false, {run(0, 1, T::bullet), run(1, 5, 0)}},
             {u"- item", true, false, {run(0, 1, T::marker), run(1, 5, 0)}},
             {u"- [x] done", false, false, {run(0, 2, T::hidden), run(2, 3, 384), run(5, 5, 0)}},
             {u"- [x] done", true, false, {run(0, 5, T::marker), run(5, 5, 0)}},
             {u"1. a", false, false, {run(0, 2, T::number), run(2, 2, 0)}},
             {u"1. a", true, false, {run(0, 2, T::number), run(2, 2, 0)}},
             {u"---", false, false, {run(0, 3, T::invisible)}},
             {u"---", true, false, {run(0, 3, T::marker)}},
             {u"```js", false, false, {run(0, 5, T::hidden)}},
             {u"```js", true, false, {run(0, 5, T::marker)}},
             {u"![cat](a.png)", false, true, {run(0, 13, T::hidden)}},
             {u"![cat](a.png)", false, false, {run(0, 2, T::hidden), run(2, 3, T::link, u"a.png"), run(5, 8, T::hidden)}},
             {u"![cat](a.png)", true, true, {run(0, 2, T::marker), run(2, 3, T::link, u"a.png"), run(5, 8, T::marker)}},
             {u"[a](b)", false, false, {run(0, 1, T::hidden), run(1, 1, T::link, u"b"), run(2, 4, T::hidden)}},
             // The syntax between two links merges into one run.
             {u"[a](b)[c](d)", true, false,
              {run(0, 1, T::marker), run(1, 1, T::link, u"b"), run(2, 5, T::marker), run(7, 1, T::link, u"d"),
               run(8, 4, T::marker)}},
         }) {
        SCOPED_TRACE(utf8(c.text) + (c.active ? " active" : " inactive"));
        EXPECT_EQ(MarkdownPresentation::runs(lineOf(c.text), c.active, c.imageAvailable), c.runs);
    }
}

TEST(MarkdownPresentation, CodeLinesHaveOneBareRun) {
    // A whole document is needed because the second line is code only through the fence opened on
    // the first. Its emphasis and link syntax must stay untouched, leaving one run without traits
    // over all 12 units, active or not.
    MarkdownDocument doc(U(u"```\n**x** [a](b)"));
    for (bool active : {false, true})
        EXPECT_EQ(MarkdownPresentation::runs(doc.lines()[1], active, false), (std::vector<MDRun>{run(0, 12, 0)}));
}

// Both inputs hold one entry per text unit. All four units have the same trait, so only the link
// decides the cuts: units 0 and 1 share "a", unit 2 has "b" and unit 3 has no target.
TEST(MarkdownPresentation, CoalesceSplitsOnLinkTargets) {
    std::vector<MDTraits> traits(4, MDTraits{T::link});
    std::vector<std::optional<std::u16string>> links = {u"a", u"a", u"b", std::nullopt};
    EXPECT_EQ(MarkdownPresentation::coalesce(traits, links),
              (std::vector<MDRun>{run(0, 2, T::link, u"a"), run(2, 1, T::link, u"b"), run(3, 1, T::link)}));
    EXPECT_TRUE(MarkdownPresentation::coalesce({}, {}).empty());
}

TEST(MarkdownPresentation, SpansOutsideTheLineAreClipped) {
    // The spans are replaced by hand to reach past both ends of the three units. The bold one
    // covers -2 to 1 and keeps only unit 0, the italic one starts at 2 and keeps only unit 2, and
    // the strike at 5 vanishes. Unit 1 is left bare.
    MDLine line = lineOf(u"abc");
    line.spans = {{{-2, 3}, MDSpanKind::simple(MDSpanKind::Case::bold)}, {{2, 9}, MDSpanKind::simple(MDSpanKind::Case::italic)},
                  {{5, 2}, MDSpanKind::simple(MDSpanKind::Case::strike)}};
    EXPECT_EQ(MarkdownPresentation::runs(line, false, false), (std::vector<MDRun>{run(0, 1, T::bold), run(1, 1, 0), run(2, 1, T::italic)}));
}

// Only the two pairs of stars are hidden when the line is inactive. On an active line they become
// visible markers, so the list is empty.
TEST(MarkdownPresentation, HiddenRanges) {
    EXPECT_EQ(MarkdownPresentation::hiddenRanges(lineOf(u"a **b** c"), false, false), (std::vector<MDRange>{{2, 2}, {5, 2}}));
    EXPECT_TRUE(MarkdownPresentation::hiddenRanges(lineOf(u"a **b** c"), true, false).empty());
}

}  // namespace
}  // namespace note
