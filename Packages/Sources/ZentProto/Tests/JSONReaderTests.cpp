// The reader's fast paths at their edges: string bodies scanned in 16- and 32-byte blocks,
// UTF-8 checked a run at a time, escapes and surrogate pairs, numbers at the limits of the
// integer and double ranges, and lists sized after their predecessors.
#include "ZentProto/JSONValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

using zent::JSONObject;
using zent::JSONValue;
using Kind = zent::JSONValue::Kind;

namespace {

std::string quoted(const std::string& body) { return "\"" + body + "\""; }

}  // namespace

// Every piece at every offset from 0 to 70 in a string body, so that it lands at the start,
// inside and across each 16- and 32-byte block, and at the very end of the text.
TEST(JSONReaderStrings, PiecesAtEveryBlockOffset) {
    struct Piece {
        const char* text;     // as written in the JSON text
        const char* decoded;  // what it reads as; null when the string must be refused
    } pieces[] = {
        {"\\n", "\n"},
        {"\\\"", "\""},
        {"\\\\", "\\"},
        {"\\/", "/"},
        {"\\b\\f\\r\\t", "\b\f\r\t"},
        {"\\u00e9", "\xC3\xA9"},
        {"\\u4E2D", "\xE4\xB8\xAD"},
        {"\\uD83D\\uDE00", "\xF0\x9F\x98\x80"},
        {"\\u0000", "\0"},
        {"\xE4\xB8\xAD\xE6\x96\x87", "\xE4\xB8\xAD\xE6\x96\x87"},
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"\x7F", "\x7F"},
        {"\x01", nullptr},          // a control byte must be escaped
        {"\t", nullptr},
        {"\xFF", nullptr},          // never in UTF-8
        {"\xC0\x80", nullptr},      // overlong
        {"\xED\xA0\x80", nullptr},  // an encoded surrogate
        {"\xF4\x90\x80\x80", nullptr},  // beyond U+10FFFF
        {"\xE4\xB8", nullptr},      // cut short before the next byte
        {"\x80", nullptr},          // a lone continuation byte
        {"\\x", nullptr},
        {"\\u12G4", nullptr},
        {"\\uD800", nullptr},        // a high surrogate alone
        {"\\uDC00", nullptr},        // a low surrogate alone
        {"\\uD800\\u0041", nullptr},  // a high surrogate and no low one
        {"\\uD800\\uD800", nullptr},
    };
    for (const Piece& piece : pieces) {
        const std::size_t decodedSize = piece.decoded == nullptr ? 0 : std::max<std::size_t>(1, std::strlen(piece.decoded));
        for (std::size_t offset = 0; offset <= 70; ++offset) {
            SCOPED_TRACE(std::string(piece.text) + " at " + std::to_string(offset));
            const std::string before(offset, 'a');
            const std::string after(70 - offset, 'b');
            for (const std::string& text : {quoted(before + piece.text + after), "[" + quoted(before + piece.text) + "]",
                                            "{" + quoted(before + piece.text) + ":1}"}) {
                if (piece.decoded == nullptr) {
                    EXPECT_THROW(JSONValue::parse(text), zent::JSONDecodeError) << text;
                    continue;
                }
                JSONValue value = JSONValue::parse(text);
                std::string read;
                if (const auto* s = value.stringValue()) read = *s;
                else if (const auto* items = value.arrayValue()) read = *(*items)[0].stringValue();
                else read = value.objectValue()->begin()->first;
                std::string expected = before + std::string(piece.decoded, decodedSize);
                if (text.front() == '"') expected += after;
                EXPECT_EQ(read, expected) << text;
            }
        }
    }
}

TEST(JSONReaderStrings, UnclosedStringsAreRefusedAtEveryLength) {
    for (std::size_t length = 0; length <= 70; ++length) {
        SCOPED_TRACE(length);
        const std::string body(length, 'a');
        EXPECT_THROW(JSONValue::parse("\"" + body), zent::JSONDecodeError);
        EXPECT_THROW(JSONValue::parse("\"" + body + "\\"), zent::JSONDecodeError);
        EXPECT_THROW(JSONValue::parse("\"" + body + "\\u12"), zent::JSONDecodeError);
        EXPECT_THROW(JSONValue::parse("[\"" + body + "\\\"]"), zent::JSONDecodeError);
    }
}

TEST(JSONReaderNumbers, LimitsAndRounding) {
    constexpr double refused = -1234.5;  // marks a text that must be refused
    struct Case {
        const char* text;
        Kind kind;
        double value;  // the integer's value for ints
    } cases[] = {
        {"0", Kind::integer, 0},
        {"-0", Kind::integer, 0},
        {"7", Kind::integer, 7},
        {"12345678", Kind::integer, 12345678},
        {"1765000000000", Kind::integer, 1765000000000},
        {"-1234567812345678", Kind::integer, -1234567812345678},
        {"9007199254740993", Kind::integer, 9007199254740993.0},
        {"9223372036854775807", Kind::integer, 9223372036854775807.0},
        {"-9223372036854775808", Kind::integer, -9223372036854775808.0},
        {"9223372036854775808", Kind::number, 9223372036854775808.0},
        {"-9223372036854775809", Kind::number, -9223372036854775808.0},
        {"9999999999999999999", Kind::number, 1e19},
        {"18446744073709551615", Kind::number, 18446744073709551616.0},
        {"18446744073709551616", Kind::number, 18446744073709551616.0},
        {"-18446744073709551616", Kind::number, -18446744073709551616.0},
        {"-0.0", Kind::number, -0.0},
        {"0e5", Kind::number, 0},
        {"0.5", Kind::number, 0.5},
        {"-2.5", Kind::number, -2.5},
        {"1E+2", Kind::number, 100},
        {"1e-0", Kind::number, 1},
        {"0.1", Kind::number, 0.1},
        {"0.30000000000000004", Kind::number, 0.30000000000000004},
        {"9007199254740993.0", Kind::number, 9007199254740992.0},
        {"1e22", Kind::number, 1e22},
        {"1e23", Kind::number, 1e23},
        {"123456789e-22", Kind::number, 123456789e-22},
        {"0.1000000000000000055511151231257827021181583404541015625", Kind::number, 0.1},
        {"123456789012345678901234567890e-10", Kind::number, 12345678901234567890.0},
        {"1.7976931348623157e308", Kind::number, 1.7976931348623157e308},
        {"2.2250738585072011e-308", Kind::number, 2.2250738585072011e-308},
        {"4.9e-324", Kind::number, 4.9e-324},
        {"2.4e-324", Kind::number, 0},
        {"1e-400", Kind::number, 0},
        {"-1e-400", Kind::number, -0.0},
        {"0.000000000000000000000000000000000000001e-99999999999", Kind::number, 0},
        {"1.8e308", Kind::number, refused},
        {"-1e400", Kind::number, refused},
        {"1000000000000000000000000000000e-999999999", Kind::number, 0},
        {"100000000000000000000000000000e300", Kind::number, refused},
        {"01", Kind::number, refused},
        {"-01", Kind::number, refused},
        {"1.", Kind::number, refused},
        {".5", Kind::number, refused},
        {"-", Kind::number, refused},
        {"+1", Kind::number, refused},
        {"--1", Kind::number, refused},
        {"1e", Kind::number, refused},
        {"1e+", Kind::number, refused},
        {"1.e1", Kind::number, refused},
        {"0x10", Kind::number, refused},
        {"1.5.3", Kind::number, refused},
    };
    for (const Case& c : cases) {
        for (const std::string& text : {std::string(c.text), "[" + std::string(c.text) + "]", "{\"n\":" + std::string(c.text) + "}"}) {
            SCOPED_TRACE(text);
            if (c.value == refused) {
                EXPECT_THROW(JSONValue::parse(text), zent::JSONDecodeError);
                continue;
            }
            JSONValue read = JSONValue::parse(text);
            const JSONValue& n = read.arrayValue() ? (*read.arrayValue())[0] : read.objectValue() ? *read.get("n") : read;
            ASSERT_EQ(n.kind(), c.kind);
            if (c.kind == Kind::integer) {
                EXPECT_EQ(static_cast<double>(*n.intValue()), c.value);
            } else {
                EXPECT_EQ(*n.doubleValue(), c.value);
                EXPECT_EQ(std::signbit(*n.doubleValue()), std::signbit(c.value));
            }
        }
    }
    EXPECT_EQ(JSONValue::parse("-9223372036854775808").intValue(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(JSONValue::parse("9223372036854775807").intValue(), std::numeric_limits<std::int64_t>::max());
}

TEST(JSONReaderStructure, SpacesLiteralsAndSeparators) {
    struct Case {
        const char* text;
        const char* written;  // null when refused
    } cases[] = {
        {" \t\r\n[ 1 , { \"a\" : [ ] , \"b\" : { } } ] \n", R"([1,{"a":[],"b":{}}])"},
        {"[true,false,null]", "[true,false,null]"},
        {"\"\"", "\"\""},
        {"{}", "{}"},
        {"[1,]", nullptr},
        {"{\"a\":1,}", nullptr},
        {"[1 2]", nullptr},
        {"{\"a\" 1}", nullptr},
        {"{\"a\":}", nullptr},
        {"{1:2}", nullptr},
        {"{\"a\",1}", nullptr},
        {"\f[1]", nullptr},
        {"[1]x", nullptr},
        {"tru", nullptr},
        {"truex", nullptr},
        {"[nul]", nullptr},
        {"falsy", nullptr},
        {"[", nullptr},
        {"{", nullptr},
        {"{\"a\"", nullptr},
        {"{\"a\":1", nullptr},
        {"[1,", nullptr},
        {"]", nullptr},
        {"", nullptr},
        {"  ", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        if (c.written == nullptr)
            EXPECT_THROW(JSONValue::parse(c.text), zent::JSONDecodeError);
        else
            EXPECT_EQ(JSONValue::parse(c.text).write(), c.written);
    }
    EXPECT_THROW(JSONValue::parse(std::string("[1]\0", 4)), zent::JSONDecodeError);
}

// Lists at one depth start at the size of the one before; rows that grow, shrink and vary read
// the same as alone.
TEST(JSONReaderStructure, RowsOfVaryingLength) {
    std::string text = "[";
    JSONValue::Array expected;
    for (int row = 0; row < 40; ++row) {
        const int length = (row * 7) % 23;
        JSONValue::Array items;
        std::string rowText = "[";
        JSONObject members;
        std::string objectText = "{";
        for (int i = 0; i < length; ++i) {
            items.push_back(i);
            rowText += (i ? "," : "") + std::to_string(i);
            const std::string key = "k" + std::to_string(100 + i);
            members.set(key, i);
            objectText += (i ? ",\"" : "\"") + key + "\":" + std::to_string(i);
        }
        expected.push_back(JSONValue::array({JSONValue(std::move(items)), JSONValue(std::move(members))}));
        text += (row ? ",[" : "[") + rowText + "]," + objectText + "}]";
    }
    text += "]";
    EXPECT_EQ(JSONValue::parse(text), JSONValue(std::move(expected)));
}

// The sizes learnt from one text are a first guess for the next: a short list after a long one
// at the same place still reads right and does not keep the long one's room.
TEST(JSONReaderStructure, ShortListsAfterLongOnesKeepNoSlack) {
    std::string longRows = "[[";
    for (int i = 0; i < 100000; ++i) longRows += (i ? ",1" : "1");
    longRows += "],{";
    for (int i = 0; i < 5000; ++i) longRows += (i ? ",\"k" : "\"k") + std::to_string(10000 + i) + "\":1";
    longRows += "}]";
    ASSERT_EQ((*JSONValue::parse(longRows).arrayValue())[0].arrayValue()->size(), 100000u);
    const JSONValue shortRows = JSONValue::parse(R"([[1,2],{"a":1}])");
    const auto& list = *(*shortRows.arrayValue())[0].arrayValue();
    EXPECT_EQ(list, (JSONValue::Array{1, 2}));
    EXPECT_LE(list.capacity(), 8u);
    EXPECT_EQ((*shortRows.arrayValue())[1], JSONValue::object({{"a", 1}}));
}
