// libFuzzer entry: JSONValue's reader beside simdjson's tree parser on the same text. Both
// accept and refuse alike and read the same values, bit for bit; texts that parser refuses
// over a number (an integer beyond 64 bits, which we read as a double) are only read.
#include "ZentProto/JSONValue.h"

#include <simdjson.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace dom = simdjson::dom;
using zent::JSONObject;
using zent::JSONValue;

// The value the reader must give, built through the public API, which sorts members and puts
// keys in NFC; `refused` when the text must be refused all the same (too deep, a key twice).
JSONValue expectedValue(dom::element element, std::size_t depth, bool& refused) {
    switch (element.type()) {
        case dom::element_type::ARRAY: {
            if (depth >= JSONValue::maxDepth) refused = true;
            JSONValue::Array items;
            for (dom::element child : dom::array(element)) items.push_back(expectedValue(child, depth + 1, refused));
            return JSONValue(std::move(items));
        }
        case dom::element_type::OBJECT: {
            if (depth >= JSONValue::maxDepth) refused = true;
            std::vector<JSONObject::Member> members;
            for (dom::key_value_pair field : dom::object(element))
                members.emplace_back(std::string(field.key), expectedValue(field.value, depth + 1, refused));
            const std::size_t count = members.size();
            JSONObject object(std::move(members));
            if (object.size() != count) refused = true;
            return JSONValue(std::move(object));
        }
        case dom::element_type::INT64: return JSONValue(std::int64_t(element));
        case dom::element_type::UINT64: return JSONValue(std::uint64_t(element));
        case dom::element_type::DOUBLE: return JSONValue(double(element));
        case dom::element_type::STRING: return JSONValue(std::string_view(element));
        case dom::element_type::BOOL: return JSONValue(bool(element));
        case dom::element_type::NULL_VALUE: return JSONValue();
    }
    std::abort();
}

// Strict sameness: JSONValue's own equality lets canonically equal strings and 0 and -0 pass.
bool same(const JSONValue& a, const JSONValue& b) {
    if (a.kind() != b.kind()) return false;
    switch (a.kind()) {
        case JSONValue::Kind::null: return true;
        case JSONValue::Kind::boolean: return a.boolValue() == b.boolValue();
        case JSONValue::Kind::integer: return a.intValue() == b.intValue();
        case JSONValue::Kind::number: {
            const double x = *a.doubleValue(), y = *b.doubleValue();
            return std::memcmp(&x, &y, sizeof x) == 0;
        }
        case JSONValue::Kind::string: return *a.stringValue() == *b.stringValue();
        case JSONValue::Kind::array: {
            const auto &x = *a.arrayValue(), &y = *b.arrayValue();
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i)
                if (!same(x[i], y[i])) return false;
            return true;
        }
        case JSONValue::Kind::object: {
            const auto &x = *a.objectValue(), &y = *b.objectValue();
            if (x.size() != y.size()) return false;
            for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
                if (i->first != j->first || !same(i->second, j->second)) return false;
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::optional<JSONValue> read;
    try {
        read = JSONValue::parse(text);
    } catch (const zent::JSONDecodeError&) {
    }
    static dom::parser parser;
    const simdjson::padded_string padded(text);
    dom::element root;
    const auto error = parser.parse(padded).get(root);
    if (error == simdjson::NUMBER_ERROR) return 0;
    if (error != simdjson::SUCCESS) {
        if (read) std::abort();
        return 0;
    }
    bool refused = false;
    const JSONValue expected = expectedValue(root, 1, refused);
    if (refused != !read) std::abort();
    if (read && !same(*read, expected)) std::abort();
    return 0;
}
