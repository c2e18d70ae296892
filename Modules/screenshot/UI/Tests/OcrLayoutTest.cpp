// The reflow of recognised boxes into lines, columns and paragraphs.
#include "OcrPad/OcrLayout.h"

#include <gtest/gtest.h>

namespace screenshot {
namespace {

OCRBox box(std::string t, double x, double y, double w, double h, std::optional<std::int64_t> l = std::nullopt) {
    OCRBox b;
    b.t = std::move(t);
    b.x = x;
    b.y = y;
    b.w = w;
    b.h = h;
    b.l = l;
    return b;
}

OcrLine line(std::string text, double x, double y, double w, double h, std::vector<OCRBox> boxes = {}) {
    if (boxes.empty()) boxes.push_back(box(text, x, y, w, h));
    return OcrLine{std::move(text), x, y, w, h, std::move(boxes)};
}

TEST(OcrLayout, MedianTakesTheUpperMiddleWithoutAveraging) {
    EXPECT_EQ(OcrLayout::median({}), 0);
    EXPECT_EQ(OcrLayout::median({1, 2, 3, 4}), 3);
    EXPECT_EQ(OcrLayout::median({5, 1, 3}), 3);
}

TEST(OcrLayout, JoinRuleSpacesOnlyBetweenAsciiLettersAndDigits) {
    struct Case {
        std::string before, after, joined;
    } cases[] = {
        {"Hello", "world", "Hello world"}, {"你好", "世界", "你好世界"}, {"data-", "base", "data-base"},
        {"end.", "Next", "end.Next"},      {"版本", "2", "版本2"},       {"", "x", "x"},
        {"a", "", "a"},                   {"e\u0301", "x", "e\u0301x"},  // a combining mark makes the last character non-ASCII
    };
    for (const auto& c : cases) {
        std::string text = c.before;
        OcrLayout::joinInto(text, c.after);
        EXPECT_EQ(text, c.joined) << c.before << " + " << c.after;
    }
}

TEST(OcrLayout, BuildLinesGroupsByGeometryComparingWithTheBoxBefore) {
    EXPECT_TRUE(OcrLayout::buildLines({}).empty());
    // Heights 0.02: threshold 0.012. Centres 0.100 and 0.110 share a line, 0.115 starts one.
    auto same = OcrLayout::buildLines({box("b", 0.2, 0.100, 0.05, 0.02), box("a", 0.1, 0.090, 0.05, 0.02)});
    ASSERT_EQ(same.size(), 1u);
    EXPECT_EQ(same[0].text, "ab");
    EXPECT_DOUBLE_EQ(same[0].x, 0.1);
    EXPECT_DOUBLE_EQ(same[0].w, 0.15);
    auto split = OcrLayout::buildLines({box("a", 0.1, 0.090, 0.05, 0.02), box("b", 0.2, 0.105, 0.05, 0.02)});
    EXPECT_EQ(split.size(), 2u);
    // A slowly drifting baseline stays one line.
    auto drift = OcrLayout::buildLines({box("1", 0.1, 0.10, 0.05, 0.02), box("2", 0.2, 0.11, 0.05, 0.02),
                                        box("3", 0.3, 0.12, 0.05, 0.02), box("4", 0.4, 0.13, 0.05, 0.02)});
    ASSERT_EQ(drift.size(), 1u);
    EXPECT_EQ(drift[0].text, "1234");
    // A median height of 0 uses the fixed 0.012.
    auto flat = OcrLayout::buildLines({box("a", 0.1, 0.100, 0.05, 0), box("b", 0.2, 0.111, 0.05, 0), box("c", 0.3, 0.124, 0.05, 0)});
    ASSERT_EQ(flat.size(), 2u);
    EXPECT_EQ(flat[0].text, "ab");
}

TEST(OcrLayout, BuildLinesUsesLineIndexesWhenAnyBoxHasOne) {
    auto lines = OcrLayout::buildLines({box("Hello", 0.1, 0.1, 0.3, 0.05, 0), box("world", 0.5, 0.1, 0.2, 0.05, 0),
                                        box("x", 0.1, 0.05, 0.1, 0.02), box("next", 0.1, 0.3, 0.2, 0.05, 1)});
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "x");  // the boxes without an index form one line, placed by its top edge
    EXPECT_EQ(lines[1].text, "Helloworld");
    EXPECT_EQ(lines[2].text, "next");
}

TEST(OcrLayout, NumberedLinesKeepTheRecognisersOrderInEveryScheme) {
    // "第三行 mixed" as the engine boxed it at 16 px: the box of "m" starts inside the one of
    // "行", and the space after "行" was placed where that box ends.
    const std::vector<OCRBox> boxes{
        box("第", 0.0292, 0.10, 0.0194, 0.03, 0), box("三", 0.0583, 0.10, 0.0292, 0.03, 0),
        box("行", 0.0861, 0.10, 0.0208, 0.03, 0), box(" ", 0.1069, 0.10, 0.0008, 0.03, 0),
        box("m", 0.1014, 0.105, 0.0181, 0.025, 0), box("i", 0.1222, 0.105, 0.0028, 0.025, 0),
        box("x", 0.1264, 0.105, 0.0111, 0.025, 0), box("e", 0.1389, 0.105, 0.0097, 0.025, 0),
        box("d", 0.1514, 0.105, 0.0111, 0.025, 0)};
    auto lines = OcrLayout::buildLines(boxes);
    ASSERT_EQ(lines.size(), 1u);
    for (OcrScheme scheme : OcrSchemes::all()) {
        std::string text = OcrLayout::apply(lines, scheme);
        // The code scheme turns gaps between the boxes into spaces; the order still counts.
        if (scheme == OcrScheme::singleIndent) std::erase(text, ' ');
        EXPECT_EQ(text, scheme == OcrScheme::singleIndent ? "第三行mixed" : "第三行 mixed") << OcrSchemes::rawValue(scheme);
    }
}

TEST(OcrLayout, ColumnsNeedMoreThan35PercentOverlap) {
    auto cols = OcrLayout::columns({line("L", 0.0, 0.1, 0.4, 0.05), line("R", 0.6, 0.1, 0.3, 0.05)});
    ASSERT_EQ(cols.size(), 2u);
    EXPECT_EQ(cols[0][0].text, "L");
    // A line 0-1 against a column 0-0.35: the overlap is exactly 35 % of its width.
    auto exact = OcrLayout::columns({line("A", 0.0, 0.1, 0.35, 0.05), line("B", 0.0, 0.2, 1.0, 0.05)});
    EXPECT_EQ(exact.size(), 2u);
    auto joined = OcrLayout::columns({line("A", 0.0, 0.1, 0.36, 0.05), line("B", 0.0, 0.2, 1.0, 0.05)});
    EXPECT_EQ(joined.size(), 1u);
}

TEST(OcrLayout, SegmentJoinBreaksOnShortLinesIndentsAndGaps) {
    EXPECT_EQ(OcrLayout::segmentJoin({}), "");
    EXPECT_EQ(OcrLayout::segmentJoin({line("only", 0.5, 0.5, 0.1, 0.02)}), "only");
    auto full = [](std::string t, double y, double x = 0.1, double w = 0.8) { return line(std::move(t), x, y, w - (x - 0.1), 0.02); };
    EXPECT_EQ(OcrLayout::segmentJoin({full("Hello", 0.10), full("world", 0.125)}), "Hello world");
    EXPECT_EQ(OcrLayout::segmentJoin({line("short", 0.1, 0.10, 0.5, 0.02), full("next", 0.125)}), "short\nnext");
    EXPECT_EQ(OcrLayout::segmentJoin({full("first", 0.10), full("indented", 0.125, 0.15)}), "first\nindented");
    EXPECT_EQ(OcrLayout::segmentJoin({full("first", 0.10), full("far", 0.20)}), "first\nfar");
}

TEST(OcrLayout, IndentTextTurnsOffsetsAndGapsIntoSpaces) {
    // Character width 0.01 (the median box width).
    OcrLine top = line("ab", 0.10, 0.1, 0.05, 0.02, {box("a", 0.10, 0.1, 0.01, 0.02), box("b", 0.115, 0.1, 0.01, 0.02)});
    OcrLine inner = line("cd", 0.14, 0.2, 0.05, 0.02, {box("c", 0.14, 0.2, 0.01, 0.02), box("d", 0.166, 0.2, 0.01, 0.02)});
    // top: gap 0.005 = 0.5 chars (no space); inner: 4 chars in, gap 0.016 = 1.6 chars (2 spaces).
    EXPECT_EQ(OcrLayout::indentText({inner, top}), "ab\n    c  d");
    EXPECT_EQ(OcrLayout::indentText({}), "");
}

TEST(OcrLayout, ApplyByScheme) {
    std::vector<OcrLine> lines{line("左一", 0.0, 0.10, 0.4, 0.02), line("左二", 0.0, 0.125, 0.4, 0.02),
                               line("right", 0.6, 0.10, 0.3, 0.02), line("side", 0.6, 0.125, 0.3, 0.02)};
    struct Case {
        OcrScheme scheme;
        std::string text;
    } cases[] = {
        {OcrScheme::multiPara, "左一左二\n\nright side"},
        {OcrScheme::multiAlways, "左一\n左二\n\nright\nside"},
        {OcrScheme::multiNone, "左一左二\n\nright side"},
        {OcrScheme::singleAlways, "左一\nright\n左二\nside"},
        {OcrScheme::singleNone, "左一right左二side"},
        {OcrScheme::raw, "左一\n左二\nright\nside"},
    };
    for (const auto& c : cases) EXPECT_EQ(OcrLayout::apply(lines, c.scheme), c.text) << OcrSchemes::rawValue(c.scheme);
    for (OcrScheme scheme : OcrSchemes::all()) EXPECT_EQ(OcrLayout::apply({}, scheme), "");
    // raw keeps the order it is given.
    EXPECT_EQ(OcrLayout::apply({lines[3], lines[0]}, OcrScheme::raw), "side\n左一");
}

TEST(OcrLayout, SchemesRoundTripTheirRawValues) {
    for (OcrScheme scheme : OcrSchemes::all()) EXPECT_EQ(OcrSchemes::parse(OcrSchemes::rawValue(scheme)), scheme);
    EXPECT_FALSE(OcrSchemes::parse("Multi-para"));
    EXPECT_EQ(OcrSchemes::label(OcrScheme::singleIndent), "单栏 · 保留缩进(代码)");
}

}  // namespace
}  // namespace screenshot
