/*
 * Runs zent::decode, encode and recordHash on two small records and pins what each must do with
 * awkward JSON. Sample and Inner list their members in fields(), and the visitor passed in decides
 * what happens to each one. Decoding covers defaults, nulls, unknown keys, number ranges and the
 * key path an error carries. The last test turns to hashing of equivalent spellings.
 */
#include "ZentProto/RecordCodec.h"

#include <gtest/gtest.h>

using zent::DecodeError;
using zent::JSONValue;

namespace {

struct Inner {
    std::string name;
    template <class V>
    void fields(V& v) {
        v.required("name", name);
    }
    bool operator==(const Inner&) const = default;
};

struct Sample {
    std::int64_t x = 0;
    std::string label;
    std::optional<double> weight;
    std::vector<Inner> items;
    std::uint32_t small = 0;
    bool flag = false;
    template <class V>
    void fields(V& v) {
        v.required("x", x);
        v.defaulted("label", label, "none");
        v.optional("weight", weight);
        v.defaulted("items", items, std::vector<Inner>{});
        // The default 7 differs from the member's initialiser 0, so a test that reads 7 proves the
        // codec filled it in.
        v.defaulted("small", small, 7u);
        v.defaulted("flag", flag, false);
    }
    bool operator==(const Sample&) const = default;
};

}  // namespace

TEST(RecordCodec, DefaultsOptionalsAndUnknownKeys) {
    // A null label counts as missing and takes its default, while the unknown key is skipped
    // without an error.
    Sample s = zent::decode<Sample>(JSONValue::parse(R"({"x": 1, "extra": true, "label": null})"));
    EXPECT_EQ(s.x, 1);
    EXPECT_EQ(s.label, "none");
    EXPECT_FALSE(s.weight.has_value());
    EXPECT_EQ(s.small, 7u);
    JSONValue written = zent::encode(s);
    EXPECT_EQ(written.get("weight"), nullptr) << "absent optionals are left out, not written as null";
    EXPECT_EQ(zent::decode<Sample>(written), s);
}

TEST(RecordCodec, IntegralDoublesReadAsIntegers) {
    EXPECT_EQ(zent::decode<Sample>(JSONValue::parse(R"({"x": 3.0})")).x, 3);
    EXPECT_EQ(zent::decode<Sample>(JSONValue::parse(R"({"x": 1e3})")).x, 1000);
}

TEST(RecordCodec, ErrorsNameTheKeyPath) {
    // Keys join with dots and array items count from zero. 4294967296 is one more than a uint32_t
    // holds, and 1e30 is integral but beyond int64_t.
    struct Case {
        const char* json;
        const char* path;
    } cases[] = {
        {R"({})", "x"},
        {R"({"x": null})", "x"},
        {R"({"x": "1"})", "x"},
        {R"({"x": 1.5})", "x"},
        {R"({"x": 1, "items": [{"name": "a"}, {}]})", "items[1].name"},
        {R"({"x": 1, "items": {}})", "items"},
        {R"({"x": 1, "small": -1})", "small"},
        {R"({"x": 1, "small": 4294967296})", "small"},
        {R"({"x": 1, "flag": 1})", "flag"},
        {R"({"x": 1e30})", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            zent::decode<Sample>(JSONValue::parse(c.json));
            ADD_FAILURE() << "decoded";
        } catch (const DecodeError& error) {
            EXPECT_EQ(error.path(), c.path);
            // Searching backwards from position 0 can match only there, so this demands that the
            // message begins with the path.
            EXPECT_EQ(std::string(error.what()).rfind(c.path, 0), 0u);
        }
    }
    EXPECT_THROW(zent::decode<Sample>(JSONValue::parse("[1]")), DecodeError);
    EXPECT_THROW(zent::decode<Sample>(JSONValue()), DecodeError);
}

TEST(RecordCodec, HashAgreesWithEquality) {
    Sample a = zent::decode<Sample>(JSONValue::parse(R"({"x": 1, "items": [{"name": "caf\u00e9"}]})"));
    Sample b = a;
    // The same word decomposed: e plus U+0301 (bytes CC 81) in place of U+00E9. The hash must not
    // tell the spellings apart.
    b.items[0].name = "cafe\xCC\x81";
    EXPECT_EQ(zent::recordHash(a), zent::recordHash(b));
    b.weight = 1.0;
    EXPECT_NE(zent::recordHash(a), zent::recordHash(b));
}
