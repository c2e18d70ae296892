#include "screenshot/Shared/ShotTypes.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <unordered_set>

namespace screenshot {
namespace {

using zent::JSONValue;

TEST(TranslateLang, CountsHanAgainstOtherLettersAndRefusesAnyKana) {
    struct Case {
        const char* text;
        bool chinese;
    };
    const Case cases[] = {
        {"", false},
        {"123, 456. !?", false},              // no Han at all
        {"中文 hello", false},                // 2 Han, 5 letters: 2 < 2.1
        {"中文字 hello", true},               // 3 Han, 5 letters: 3 >= 2.4
        {"这是一个句子の例子", false},         // one hiragana makes it Japanese
        {"这是一个句子ア例子", false},         // one katakana too
        {"안녕하세요", false},                 // Hangul letters, no Han
        {"㐀㐁", true},                       // Extension A counts as Han
        {"今天天气很好。😀123", true},         // emoji, digits and CJK punctuation are not counted
        {"Привет 你好", false},               // Cyrillic letters count as other letters: 2 < 2.4
    };
    for (const Case& c : cases) EXPECT_EQ(TranslateLang::isMostlyChinese(c.text), c.chinese) << c.text;
}

TEST(ShotTypes, OptionalFieldsAreLeftOutAndNullMeansAbsent) {
    auto box = zent::decodeJSON<OCRBox>(R"({"t": "字", "x": 0.1, "y": 0.2, "w": 0.3, "h": 0.4})");
    EXPECT_FALSE(box.l);
    EXPECT_EQ(zent::encode(box).get("l"), nullptr);
    EXPECT_EQ(*zent::encode(OCRBox{"a", 3, 0, 0, 0, 0}).get("l"), JSONValue(3));

    EXPECT_EQ(zent::encode(CustomOCRResponse{"", std::nullopt}), JSONValue::object({{"text", ""}}));
    auto empty = zent::decodeJSON<CustomOCRResponse>("{}");
    EXPECT_FALSE(empty.text);
    EXPECT_FALSE(empty.boxes);

    EXPECT_FALSE(zent::decodeJSON<TextParams>(R"({"text": "x", "target": null})").target);
    EXPECT_EQ(zent::encode(TranslateResult{"hi", "en", true, std::nullopt}).get("message"), nullptr);
}

TEST(ShotTypes, RequiredFieldsMissingNullOrOfAnotherKindFailTheRecord) {
    const char* broken[] = {
        R"({"t": "字", "x": 0.1, "y": 0.2, "w": 0.3})",             // OCRBox without h
        R"({"t": "字", "x": "0.1", "y": 0.2, "w": 0.3, "h": 0.4})",  // a string where a number belongs
        R"({"t": "字", "l": 1.5, "x": 0.1, "y": 0.2, "w": 0.3, "h": 0.4})",  // a line index with a fraction
    };
    for (const char* text : broken) EXPECT_THROW(zent::decodeJSON<OCRBox>(text), std::exception) << text;
    EXPECT_THROW(zent::decodeJSON<TranslateResult>(R"({"text": "", "target": "en", "ok": null})"), std::exception);
    EXPECT_THROW(zent::decodeJSON<RecognizeParams>(R"({"path": "/a.png"})"), std::exception);
    EXPECT_THROW(zent::decode<RecognizeParams>(JSONValue()), std::exception);
}

TEST(ShotTypes, RoundTripsAndComparesWholeRecords) {
    RecognizeResult result{"a\nb", {"a", "b"}, {OCRBox{"a", 0, 0.1, 0.2, 0.3, 0.4}}, {BarCode{"v", "VNBarcodeSymbologyQR"}}};
    EXPECT_EQ(zent::decodeJSON<RecognizeResult>(zent::encodeJSON(result)), result);
    EXPECT_EQ(zent::encodeJSON(RecognizeResult{}), R"({"boxes":[],"codes":[],"lines":[],"text":""})");

    // 0 and -0 are one number, so the boxes and their hashes agree.
    OCRBox zero{"a", std::nullopt, 0.0, 0, 0, 0};
    OCRBox negativeZero{"a", std::nullopt, -0.0, 0, 0, 0};
    EXPECT_EQ(zero, negativeZero);
    EXPECT_EQ(std::hash<OCRBox>{}(zero), std::hash<OCRBox>{}(negativeZero));
    EXPECT_NE(zero, (OCRBox{"a", 0, 0.0, 0, 0, 0}));  // an absent line index equals only an absent one

    std::unordered_set<BarCode> codes{{"x", "VNBarcodeSymbologyQR"}, {"x", "VNBarcodeSymbologyQR"}, {"x", "VNBarcodeSymbologyEAN13"}};
    EXPECT_EQ(codes.size(), 2u);
}

}  // namespace
}  // namespace screenshot
