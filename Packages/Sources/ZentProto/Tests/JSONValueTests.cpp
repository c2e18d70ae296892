/*
 * Checks a JSONValue from text to value and back: reading, typed access, equality with hashing,
 * and writing. Text enters through parse and is judged by kind, by the accessors, or by writing it
 * out again, so a failure in a combined check can come from either the reader or the writer.
 * Several tests put an integer beyond 64 bits beside ordinary content to send that content down a
 * second reading path, and expect the same outcome there. The tests share no state.
 */
#include "ZentProto/JSONValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using zent::JSONObject;
using zent::JSONValue;
using Kind = zent::JSONValue::Kind;

// The items reference points into v, so v must stay a named variable for the whole test.
TEST(JSONValueReading, EveryKindInOneArray) {
    JSONValue v = JSONValue::parse(R"([1, 2.5, "x", null, true, {"a": null}])");
    const auto& items = *v.arrayValue();
    ASSERT_EQ(items.size(), 6u);
    EXPECT_EQ(items[0].kind(), Kind::integer);
    EXPECT_EQ(items[1].kind(), Kind::number);
    EXPECT_EQ(items[2].kind(), Kind::string);
    EXPECT_TRUE(items[3].isNull());
    EXPECT_EQ(items[4].boolValue(), true);
    // A member holding null is still present: get gives a pointer to a null value, while a missing
    // member gives nullptr.
    ASSERT_NE(items[5].get("a"), nullptr);
    EXPECT_TRUE(items[5].get("a")->isNull());
}

// The signed 64-bit range is the border: 9223372036854775807 (2^63 - 1) is still an integer, and
// one more is read as a double. The last case shows that such a number inside a list or object
// does not make the whole text fail.
TEST(JSONValueReading, IntegersBeyondSixtyFourBitsBecomeDoubles) {
    struct Case {
        const char* text;
        Kind kind;
    } cases[] = {
        {"9223372036854775807", Kind::integer},
        {"-9223372036854775808", Kind::integer},
        {"9223372036854775808", Kind::number},
        {"18446744073709551616", Kind::number},
        {"123456789012345678901234567890", Kind::number},
        {"[1, 123456789012345678901234567890, {\"k\": 99999999999999999999999}]", Kind::array},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(JSONValue::parse(c.text).kind(), c.kind);
    }
    JSONValue mixed = JSONValue::parse("[1, 123456789012345678901234567890, {\"k\": \"v\"}]");
    // JSONValue(1) and JSONValue(1.0) are unequal, so this also proves that the small neighbour of
    // an oversized integer keeps its integer kind.
    EXPECT_EQ((*mixed.arrayValue())[0], JSONValue(1));
    EXPECT_DOUBLE_EQ(*(*mixed.arrayValue())[1].doubleValue(), 1.2345678901234568e29);
    EXPECT_EQ(*(*mixed.arrayValue())[2].get("k"), JSONValue("v"));
}

TEST(JSONValueReading, MalformedTextIsRefused) {
    // The texts fail in different ways: empty, cut short, a missing value, trailing text, an
    // unfinished literal, single quotes, a number too large for a double, and a byte that UTF-8
    // never uses. The last one puts an oversized integer before trailing text, so the second
    // reading path has to check the end of the text as well.
    for (const char* text : {"", "[1,", "{\"a\":}", "[1] 2", "nul", "{'a':1}", "[1e400]", "\"\xff\"",
                             "[123456789012345678901234567890] x"}) {
        SCOPED_TRACE(text);
        EXPECT_THROW(JSONValue::parse(text), zent::JSONDecodeError);
    }
}

TEST(JSONValueReading, NestingBeyondTheDepthLimitIsRefusedWithoutOverflow) {
    // Eight million open brackets would exhaust the stack of a reader that recursed without a
    // limit, ending the process instead of throwing.
    std::string deep(8 * 1024 * 1024, '[');
    EXPECT_THROW(JSONValue::parse(deep), zent::JSONDecodeError);
    // These brackets are balanced, so depth is the only ground for refusing them; the text above
    // is also unclosed.
    std::string closedDeep = std::string(10000, '[') + std::string(10000, ']');
    EXPECT_THROW(JSONValue::parse(closedDeep), zent::JSONDecodeError);
    std::string fine = std::string(100, '[') + std::string(100, ']');
    EXPECT_NO_THROW(JSONValue::parse(fine));
}

// An integer beyond 64 bits sends the text down a second reading path; the limit holds there too.
TEST(JSONValueReading, NestingLimitHoldsBesideIntegersBeyond64Bits) {
    const std::string big = "123456789012345678901234567890";
    const std::size_t deep = 200000;
    // The big integer stands before the nesting, at its centre, and in a sibling member, so the
    // limit is tested whether the reader meets the number before or after going deep. The last
    // text goes just past maxDepth instead of far beyond it.
    for (const std::string& text : {"[" + big + "," + std::string(deep, '[') + std::string(deep, ']') + "]",
                                    std::string(deep, '[') + big + std::string(deep, ']'),
                                    "{\"n\":" + big + ",\"a\":" + std::string(deep, '[') + std::string(deep, ']') + "}",
                                    std::string(JSONValue::maxDepth + 1, '[') + big + std::string(JSONValue::maxDepth + 1, ']')}) {
        EXPECT_THROW(JSONValue::parse(text), zent::JSONDecodeError);
    }
    // Both reading paths draw the line at the same depth, whatever the innermost level holds:
    // 511 levels read, 512 are refused.
    struct Inner {
        std::string text;
        std::size_t levels;
    } inners[] = {{"1", 0}, {big, 0}, {"", 0}, {"[]", 1}, {"{\"a\":{}}", 2}, {"{\"a\":" + big + "}", 1}};
    for (const Inner& inner : inners) {
        // The outer brackets fill what the inner text leaves of the permitted depth. For {"a":{}},
        // which has 2 levels of its own, that is 512 - 1 - 2 = 509, making 511 in total; one more
        // bracket makes 512 and must throw.
        std::size_t outer = JSONValue::maxDepth - 1 - inner.levels;
        EXPECT_NO_THROW(JSONValue::parse(std::string(outer, '[') + inner.text + std::string(outer, ']'))) << inner.text;
        ++outer;
        EXPECT_THROW(JSONValue::parse(std::string(outer, '[') + inner.text + std::string(outer, ']')), zent::JSONDecodeError)
            << inner.text;
    }
}

// Members come out sorted, keys in NFC, whatever order and spelling the text used, and the
// same on both reading paths: the second is taken when the text holds an integer beyond 64 bits.
TEST(JSONValueReading, MembersAreSortedUniqueAndNormalisedOnBothPaths) {
    // The empty key sorts first and "a" comes before "ab". The accented key follows "z" because
    // its first UTF-8 byte, C3, is greater than 7A. An e followed by U+0301 is written as the
    // single composed letter. 18446744073709551615 comes out ending in 616, since the nearest
    // double is 2^64, and -0.0 keeps its sign as -0.
    struct Case {
        const char* text;
        const char* written;
    } cases[] = {
        {R"({"a":1,"b":2})", R"({"a":1,"b":2})"},
        {R"({"b":1,"a":2})", R"({"a":2,"b":1})"},
        {R"({"ab":1,"a":2,"b":3,"":4})", R"({"":4,"a":2,"ab":1,"b":3})"},
        {"{\"\\u00e9\":1,\"z\":2}", "{\"z\":2,\"\xC3\xA9\":1}"},
        {"{\"cafe\\u0301\":1}", "{\"caf\xC3\xA9\":1}"},
        {R"({"k\"q":[1,2.5,-0.0,"\u0000",true,null],"k":{}})", R"({"k":{},"k\"q":[1,2.5,-0,"\u0000",true,null]})"},
        {R"([18446744073709551615,9223372036854775807,-9223372036854775808,[],{},[{}]])",
         R"([18446744073709551616,9223372036854775807,-9223372036854775808,[],{},[{}]])"},
    };
    const std::string big = "123456789012345678901234567890";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        JSONValue alone = JSONValue::parse(c.text);
        EXPECT_EQ(alone.write(), c.written);
        // Wrapping the same text in a list with the big integer forces the second path; element 0
        // must then write exactly as it did alone.
        JSONValue beside = JSONValue::parse(std::string("[") + c.text + "," + big + "]");
        ASSERT_EQ(beside.arrayValue()->size(), 2u);
        EXPECT_EQ((*beside.arrayValue())[0].write(), c.written);
        EXPECT_EQ((*beside.arrayValue())[1].kind(), Kind::number);
    }
}

// A key given twice in one object, in any spelling and at any depth, makes the text unreadable
// on both reading paths: which of the two values was meant cannot be told.
TEST(JSONValueReading, RepeatedKeysAreRefusedOnBothPaths) {
    const std::string big = "123456789012345678901234567890";
    // The repeats are adjacent, separated by another key, equal in value as well as key, spelt in
    // composed and decomposed form, and buried in a nested object. A check that compared only
    // neighbours in text order, or only raw bytes, would miss some of them.
    for (const std::string text : {
             R"({"a":1,"a":2})",
             R"({"a":1,"b":0,"a":2})",
             R"({"b":0,"a":1,"a":1})",
             "{\"cafe\\u0301\":1,\"caf\\u00e9\":2}",
             R"({"x":[{"m":"a","m":"b"}]})",
         }) {
        SCOPED_TRACE(text);
        EXPECT_THROW(JSONValue::parse(text), zent::JSONDecodeError);
        EXPECT_THROW(JSONValue::parse("[" + text + "," + big + "]"), zent::JSONDecodeError);
    }
    // The same key in sibling objects is no repeat.
    EXPECT_EQ(JSONValue::parse(R"([{"a":1},{"a":2}])").write(), R"([{"a":1},{"a":2}])");
}

// A double counts as an integer only when it is whole and strictly between -9e15 and 9e15:
// 8999999999999999.0 passes, 9e15 itself does not. That bound lies below 2^53, up to which a
// double holds every whole number exactly. Strings and booleans are not converted.
TEST(JSONValueAccessors, IntValueFollowsTheRules) {
    struct Case {
        JSONValue value;
        std::optional<std::int64_t> expected;
    } cases[] = {
        {JSONValue(7), 7},
        {JSONValue(3.0), 3},
        {JSONValue(3.5), std::nullopt},
        {JSONValue(8999999999999999.0), 8999999999999999},
        {JSONValue(9e15), std::nullopt},
        {JSONValue(-9e15), std::nullopt},
        {JSONValue(-0.0), 0},
        {JSONValue(std::nan("")), std::nullopt},
        {JSONValue(std::numeric_limits<double>::infinity()), std::nullopt},
        {JSONValue("7"), std::nullopt},
        {JSONValue(true), std::nullopt},
    };
    for (const Case& c : cases) {
        // compactString serves for the trace because it gives null for NaN and infinity, where
        // write would throw.
        SCOPED_TRACE(c.value.compactString());
        EXPECT_EQ(c.value.intValue(), c.expected);
    }
    EXPECT_EQ(JSONValue(2).doubleValue(), 2.0);
    EXPECT_EQ(JSONValue(1).boolValue(), std::nullopt);
    EXPECT_EQ(JSONValue(true).stringValue(), nullptr);
}

// Lookup on a list, a string or a null gives nullptr instead of throwing, so callers need not
// check the kind first.
TEST(JSONValueAccessors, MemberLookup) {
    EXPECT_EQ(JSONValue::array({1}).get("a"), nullptr);
    EXPECT_EQ(JSONValue("a").get("a"), nullptr);
    EXPECT_EQ(JSONValue().get("a"), nullptr);
    JSONValue object = JSONValue::object({{"a", nullptr}, {"s", JSONValue::object({{"m", JSONValue::object({{"k", 5}})}})}});
    EXPECT_EQ(object.get("b"), nullptr);
    ASSERT_NE(object.get("a"), nullptr);
    EXPECT_TRUE(object.get("a")->isNull());
    ASSERT_NE(object.get({"s", "m", "k"}), nullptr);
    EXPECT_EQ(object.get({"s", "m", "k"})->intValue(), 5);
    // A path stops at the first missing step, here "x", and yields nullptr.
    EXPECT_EQ(object.get({"s", "x", "k"}), nullptr);
}

// Building from pairs lets the last value win, unlike parse, which refuses a text with a repeated
// key.
TEST(JSONValueConstruction, LaterPairsReplaceEarlierOnes) {
    JSONValue v = JSONValue::object({{"a", 1}, {"b", 0}, {"a", 2}});
    ASSERT_EQ(v.objectValue()->size(), 2u);
    EXPECT_EQ(*v.get("a"), JSONValue(2));
}

TEST(JSONValueEquality, CasesPayloadsAndOrder) {
    EXPECT_NE(JSONValue(1), JSONValue(1.0));
    EXPECT_EQ(JSONValue(0.0), JSONValue(-0.0));
    // The two zeros compare equal though their bits differ, so the hash must treat them alike or
    // hashed lookups would break.
    EXPECT_EQ(JSONValue(0.0).hash(), JSONValue(-0.0).hash());
    JSONValue nan(std::nan(""));
    // NaN differs even from itself, so equality may not take a shortcut when both sides are the
    // same object.
    EXPECT_NE(nan, nan);
    JSONValue ab = JSONValue::object({{"a", 1}, {"b", "x"}});
    JSONValue ba = JSONValue::object({{"b", "x"}, {"a", 1}});
    EXPECT_EQ(ab, ba);
    EXPECT_EQ(ab.hash(), ba.hash());
    EXPECT_NE(JSONValue::array({1, 2}), JSONValue::array({2, 1}));
    EXPECT_NE(JSONValue(), JSONValue(false));
}

// Equality, hashing and member lookup go by canonical equivalence, not bytes: C3 A9 and e followed
// by CC 81 count as the same text. Hash and equality have to change together here.
TEST(JSONValueEquality, CanonicallyEquivalentTextIsEqual) {
    JSONValue composed("caf\xC3\xA9");      // é as one code point
    JSONValue decomposed("cafe\xCC\x81");   // e + combining acute
    EXPECT_EQ(composed, decomposed);
    EXPECT_EQ(composed.hash(), decomposed.hash());
    EXPECT_NE(JSONValue("cafe"), composed);
    // Keys too: both spellings name one member.
    JSONValue object = JSONValue::object({{"caf\xC3\xA9", 1}});
    ASSERT_NE(object.get("cafe\xCC\x81"), nullptr);
}

// compactString turns a non-finite number into null, also inside a list, while write throws
// JSONEncodeError for the same value.
TEST(JSONValueWriting, CompactStringSortsKeysAndKeepsSlashes) {
    JSONValue v = JSONValue::object({{"b", 1}, {"a", "x/y"}});
    EXPECT_EQ(v.compactString(), R"({"a":"x/y","b":1})");
    EXPECT_EQ(JSONValue(std::nan("")).compactString(), "null");
    EXPECT_EQ(JSONValue::array({JSONValue(std::numeric_limits<double>::infinity())}).compactString(), "null");
    EXPECT_EQ(JSONValue().compactString(), "null");
    EXPECT_THROW(JSONValue(std::nan("")).write(), zent::JSONEncodeError);
}

TEST(JSONValueWriting, EscapesAndRoundTrips) {
    JSONValue v = JSONValue::object({
        {"text", "line\n\t\"quoted\" \\ \x01 中文 😀"},
        {"double", 0.1},
        {"big", 1e300},
        {"neg", -42},
        {"nested", JSONValue::array({JSONValue(), true, JSONValue::object({})})},
    });
    std::string text = v.write();
    EXPECT_NE(text.find("\\u0001"), std::string::npos);
    // Equality tells integers from doubles, so the round trip also proves that -42 stays an
    // integer and that 0.1 and 1e300 return as the same doubles.
    EXPECT_EQ(JSONValue::parse(text), v);
    EXPECT_EQ(JSONValue::parse(v.write({.pretty = true})), v);
}

TEST(JSONValueWriting, InvalidUTF8BecomesReplacementCharacters) {
    // The literal is split because a hex escape takes in every hex digit that follows, and the b
    // would become part of \xff. FF is invalid anywhere, and C3 opens a two-byte character that
    // the string ends without finishing; each becomes one U+FFFD.
    JSONValue v(std::string("a\xff" "b\xc3"));
    std::string text = v.write();
    EXPECT_EQ(JSONValue::parse(text), JSONValue("a\xEF\xBF\xBD" "b\xEF\xBF\xBD"));
}

TEST(JSONValueWriting, PrettyFormIsIndentedAndSorted) {
    JSONValue v = JSONValue::object({{"b", JSONValue::array({1})}, {"a", JSONValue::object({})}});
    // The exact layout is fixed: two spaces per level, a space on both sides of the colon, an
    // empty object kept on one line, and no newline at the end.
    EXPECT_EQ(v.write({.pretty = true}), "{\n  \"a\" : {},\n  \"b\" : [\n    1\n  ]\n}");
}
