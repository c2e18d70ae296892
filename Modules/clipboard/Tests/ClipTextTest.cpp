/*
 * GoogleTest checks that pin down how clipboard entries become a hash, a short preview and a
 * lower-cased search string, and how settings JSON becomes a retention rule. Each test calls the
 * functions directly with literal inputs, and no state is shared, so order does not matter. The
 * text tests fix the length limits and fallbacks; the settings tests fix the defaults and the
 * overflow handling.
 */
#include "clipboard/Core/ClipSettings.h"
#include "clipboard/Core/ClipText.h"
#include "ZentProto/UnicodeText.h"

#include <gtest/gtest.h>

#include <limits>

using namespace clipboard;

namespace {

std::string repeat(std::string_view piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

TEST(ClipText, FingerprintIsFNV1a64) {
    EXPECT_EQ(thash(""), -3750763034362895579);  // the offset basis, as a signed value
    EXPECT_EQ(static_cast<std::uint64_t>(thash("a")), 0xaf63dc4c8601ec8cULL);
    // The same bytes in another order must give another hash, which a plain sum of bytes would
    // fail.
    EXPECT_NE(thash("ab"), thash("ba"));
}

TEST(ClipText, Previews) {
    struct Case {
        std::string kind;
        std::optional<std::string> text;
        std::optional<std::string> path;
        std::string preview;
    };
    // Text is trimmed at the ends, including the ideographic space U+3000, but keeps inner line
    // breaks. File lists keep each path's last component, skip blank lines and join with commas;
    // "/tmp/dir/" gives "dir", while a bare "/" stays. An image with no usable file name falls
    // back to a fixed label.
    const Case cases[] = {
        {"text", "  hello  ", {}, "hello"},
        {"text", "\n\t 多行\n文本 \u3000", {}, "多行\n文本"},
        {"text", {}, {}, ""},
        {"files", "/tmp/x.txt\n/tmp/dir/\n\n/", {}, "x.txt, dir, /"},
        {"files", "plain", {}, "plain"},
        {"image", {}, "/data/images/clip_17.png", "clip_17.png"},
        {"image", {}, "///", "图片"},
        {"image", {}, {}, "图片"},
        {"other", "x", {}, ""},
    };
    for (const Case& c : cases) EXPECT_EQ(previewOf(c.kind, c.text, c.path), c.preview) << c.kind << " " << c.text.value_or("-");
}

TEST(ClipText, PreviewAndSearchCountUserPerceivedCharacters) {
    // One family emoji is seven code points and one character.
    std::string family = "\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466";
    std::string text = repeat(family, 200);
    // Cutting by code points would split a family: 140 whole ones are 980 code points.
    EXPECT_EQ(previewOf("text", text, {}), repeat(family, 140));
    EXPECT_EQ(zent::graphemeCount(buildSearch(repeat(family, 900), "")), 800u);
}

TEST(ClipText, SearchIsTheLowerCasedStartOrThePreview) {
    // Unlike the preview, search text keeps its leading spaces. Lower-casing can lengthen it: İ
    // becomes i plus a combining dot.
    EXPECT_EQ(buildSearch(std::string("  Grüße ÄÖ İ"), "ignored"), "  grüße äö i\u0307");
    EXPECT_EQ(buildSearch(std::nullopt, "Clip_9.PNG"), "clip_9.png");
    // An empty text counts as absent, so the preview is used.
    EXPECT_EQ(buildSearch(std::string(""), "图片"), "图片");
}

TEST(ClipText, RecognisedTextIsFlattened) {
    FlatText flat = flattenRecognised("Line One\nLINE two");
    EXPECT_EQ(flat.preview, "Line One LINE two");
    EXPECT_EQ(flat.search, "line one line two");
    FlatText long_ = flattenRecognised(repeat("字", 1000));
    EXPECT_EQ(zent::graphemeCount(long_.preview), 140u);
    EXPECT_EQ(zent::graphemeCount(long_.search), 800u);
}

TEST(ClipSettings, RetentionDaysAndRecognitionFlag) {
    auto settings = [](zent::JSONValue own) {
        return zent::JSONValue::object({{"moduleSettings", zent::JSONValue::object({{"clipboard", std::move(own)}})}});
    };
    struct Case {
        zent::JSONValue value;
        std::int64_t days;
    };
    // Negative days pass through unclamped, and 2.0 counts as whole, but 2.5 and null fall back to
    // 7.
    const Case cases[] = {{-3, -3}, {2.0, 2}, {"7", 7}, {2.5, 7}, {30, 30}, {zent::JSONValue(), 7}};
    for (const Case& c : cases)
        EXPECT_EQ(retentionDaysOf(settings(zent::JSONValue::object({{"retentionDays", c.value}}))), c.days)
            << c.value.compactString();
    EXPECT_EQ(retentionDaysOf(zent::JSONValue()), 7);
    EXPECT_TRUE(ocrEnabledIn(settings(zent::JSONValue::object({{"ocr", true}}))));
    EXPECT_FALSE(ocrEnabledIn(settings(zent::JSONValue::object({{"ocr", "true"}}))));
    EXPECT_FALSE(ocrEnabledIn(settings(zent::JSONValue::object({{"ocr", 1}}))));
}

TEST(ClipSettings, HugeRetentionMeansNoAgeLimit) {
    const std::int64_t now = 1'700'000'000'000;
    EXPECT_EQ(retentionRule(7, now).cutoff, now - 7 * dayMs);
    EXPECT_EQ(retentionRule(7, now).cap, 5000);
    EXPECT_EQ(retentionRule(0, now).cutoff, std::nullopt);
    EXPECT_EQ(retentionRule(-1, now).cap, 50000);
    // The smallest day count whose product with dayMs no longer fits in 64 bits.
    const std::int64_t huge = std::numeric_limits<std::int64_t>::max() / dayMs + 1;
    EXPECT_EQ(retentionRule(huge, now).cutoff, std::nullopt);
    // Overflow drops the age limit yet keeps the ordinary cap, not the 50000 given for -1.
    EXPECT_EQ(retentionRule(huge, now).cap, 5000);
    EXPECT_EQ(retentionRule(std::numeric_limits<std::int64_t>::max(), now).cutoff, std::nullopt);
    // The largest representable span still gives a cut-off, far in the past.
    EXPECT_TRUE(retentionRule(huge - 1, now).cutoff.has_value());
}

}  // namespace
