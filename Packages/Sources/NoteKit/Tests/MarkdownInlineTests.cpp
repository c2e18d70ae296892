#include "MarkdownTestSupport.h"
#include "NoteKit/MarkdownParser.h"

#include <gtest/gtest.h>

#include <ctime>

#include <chrono>

namespace note {
namespace {

using namespace note::testing;

std::vector<MDSpan> spansOf(const std::u16string& text) {
    return MarkdownParser::inlineSpans(U(text), {0, static_cast<int32_t>(text.size())});
}

struct InlineCase {
    std::u16string text;
    std::vector<MDSpan> spans;
};

TEST(MarkdownInline, Table) {
    for (const InlineCase& c : std::vector<InlineCase>{
             {u"`a`", {marker(0, 1), code(1, 1), marker(2, 1)}},
             {u"``a`b``", {marker(0, 2), code(2, 3), marker(5, 2)}},
             {u"`a", {}},
             {u"`a`` b`", {marker(0, 1), code(1, 5), marker(6, 1)}},
             // The code span is masked, but the bold delimiters around it still pair up.
             {u"**`a`**", {marker(2, 1), code(3, 1), marker(4, 1), marker(0, 2), marker(5, 2), bold(2, 3)}},
             {u"a **b** c", {marker(2, 2), marker(5, 2), bold(4, 1)}},
             {u"***a***", {marker(0, 3), marker(4, 3), bold(3, 1), italic(3, 1)}},
             {u"**a**b", {marker(0, 2), marker(3, 2), bold(2, 1)}},
             {u"__a__b", {}},
             {u"__a__", {marker(0, 2), marker(3, 2), bold(2, 1)}},
             {u"snake_case_name", {}},
             {u"_a_ b", {marker(0, 1), marker(2, 1), italic(1, 1)}},
             {u"~x~", {}},
             {u"~~x~~", {marker(0, 2), marker(3, 2), strike(2, 1)}},
             {u"\\*a*", {}},
             {u"* a *", {}},
             {u"**[a](b)**", {marker(2, 1), link(3, 1, u"b"), marker(4, 4), marker(0, 2), marker(8, 2), bold(2, 6)}},
             {u"[a](b \"t\")", {marker(0, 1), link(1, 1, u"b"), marker(2, 8)}},
             {u"[a](<b>)", {marker(0, 1), link(1, 1, u"<b>"), marker(2, 6)}},
             {u"[a] (b)", {}},
             // The alt text of an inline image is taken and masked: no emphasis inside it.
             {u"x ![*y*](z)", {marker(2, 2), link(4, 3, u"z"), marker(7, 4)}},
             // A link label stays open to emphasis.
             {u"[*y*](z)", {marker(0, 1), link(1, 3, u"z"), marker(4, 4), marker(1, 1), marker(3, 1), italic(2, 1)}},
             {u"[a](http://example.com)", {marker(0, 1), link(1, 1, u"http://example.com"), marker(2, 21)}},
             {u"http://a", {}},
             {u"http://ab", {link(0, 9, u"http://ab")}},
             {u"see http://ab.", {link(4, 9, u"http://ab")}},
             {u"(http://ab.cn)。", {link(1, 12, u"http://ab.cn")}},
             {u"<http://a>", {marker(0, 1), marker(9, 1)}},
             {u"<https://ab.cn>", {marker(0, 1), marker(14, 1), link(1, 13, u"https://ab.cn")}},
             {u"http://ab_c_d", {link(0, 13, u"http://ab_c_d")}},
             {u"`http://ab`", {marker(0, 1), code(1, 9), marker(10, 1)}},
             {u"xhttp://ab", {}},
         }) {
        SCOPED_TRACE(utf8(c.text));
        EXPECT_EQ(spansOf(c.text), c.spans);
    }
}

TEST(MarkdownInline, RangeLimitsLookaround) {
    // Within the range "*b*" the look-behind cannot see the "*" before it.
    auto line = U(u"**b*");
    EXPECT_EQ(MarkdownParser::inlineSpans(line, {1, 3}), (std::vector<MDSpan>{marker(1, 1), marker(3, 1), italic(2, 1)}));
    EXPECT_TRUE(MarkdownParser::inlineSpans(line, {1, 0}).empty());
    EXPECT_TRUE(MarkdownParser::inlineSpans(line, {2, -1}).empty());
}

TEST(MarkdownInline, SurrogatePairsCountAsTwoUnits) {
    EXPECT_EQ(spansOf(u"\U0001F600 **\U0001F600**"), (std::vector<MDSpan>{marker(3, 2), marker(7, 2), bold(5, 2)}));
    // A letter outside the BMP is a word character for the underscore rule.
    EXPECT_TRUE(spansOf(u"\U0001D41A_b_").empty());
}

// Long lines full of delimiters that never close used to make the emphasis patterns retry
// every opener against the rest of the line.
TEST(MarkdownInline, LongPathologicalLinesStayFast) {
    auto repeat = [](const std::u16string& unit, std::size_t bytes) {
        std::u16string out;
        while (out.size() < bytes) out += unit;
        return out;
    };
    const std::size_t size = 100 * 1024;
    // The quadratic cost this guards against is seconds of work, not milliseconds. The budget
    // counts this thread's own CPU time, so builds and tests running beside it do not count.
#if defined(NDEBUG) && !defined(__SANITIZE_ADDRESS__)
    const double budgetMs = 500.0;
#else
    const double budgetMs = 2000.0;
#endif
    auto cpuMs = [] {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return now.tv_sec * 1000.0 + now.tv_nsec / 1e6;
    };
    for (const std::u16string& line : {repeat(u"*a ", size), repeat(u"**a ", size), repeat(u"_a ", size),
                                       repeat(u"~~a ", size), repeat(u"***a ", size), repeat(u"[", size) + u"]",
                                       repeat(u"[a](", size), repeat(u"`", 1) + repeat(u"a`` ", size),
                                       u"# " + repeat(u" ", size) + u"x", repeat(u"- ", size) + u"x",
                                       repeat(u"http://a ", size), u"*" + repeat(u"a", size)}) {
        const double start = cpuMs();
        auto result = MarkdownParser::parse(U(line), std::nullopt);
        const double ms = cpuMs() - start;
        EXPECT_LT(ms, budgetMs) << utf8(line.substr(0, 12)) << "...";
    }
}

}  // namespace
}  // namespace note
