// JSON text to JSONValue. simdjson's DOM parser does the reading; its refusal of integers
// beyond 64 bits is met by a second, on-demand pass that reads every number it can as a double.
#include "ZentProto/JSONValue.h"

#include <malloc.h>
#include <simdjson.h>

#include <limits>

namespace zent {
namespace {

using simdjson::dom::element;
using simdjson::dom::element_type;

std::string describe(simdjson::error_code error) {
    return std::string("JSON 文本无法解析:") + simdjson::error_message(error);
}

JSONValue fromUnsigned(std::uint64_t value) {
    if (value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return JSONValue(static_cast<std::int64_t>(value));
    return JSONValue(static_cast<double>(value));
}

}  // namespace

// Builds values in place: a reader that returned values would move every node once more.
class JSONReaderAccess {
public:
    static void fromDOM(element value, JSONValue& out) {
        JSONValue::Storage& storage = out.storage_;
        switch (value.type()) {
            case element_type::ARRAY: {
                simdjson::dom::array array = value.get_array().value_unsafe();
                auto& items = storage.emplace<JSONValue::Array>();
                items.reserve(array.size());
                for (element child : array) fromDOM(child, items.emplace_back());
                return;
            }
            case element_type::OBJECT: {
                simdjson::dom::object object = value.get_object().value_unsafe();
                auto& target = storage.emplace<JSONObject>();
                auto& members = target.members_;
                members.reserve(object.size());
                for (auto field : object) {
                    JSONObject::Member& member = members.emplace_back();
                    member.first.assign(field.key);
                    fromDOM(field.value, member.second);
                }
                target.normalise();
                return;
            }
            case element_type::INT64: storage.emplace<std::int64_t>(value.get_int64().value_unsafe()); return;
            case element_type::UINT64: out = fromUnsigned(value.get_uint64().value_unsafe()); return;
            case element_type::DOUBLE: storage.emplace<double>(value.get_double().value_unsafe()); return;
            case element_type::STRING: storage.emplace<std::string>(value.get_string().value_unsafe()); return;
            case element_type::BOOL: storage.emplace<bool>(value.get_bool().value_unsafe()); return;
            case element_type::NULL_VALUE: storage.emplace<std::monostate>(); return;
        }
        throw JSONDecodeError("无法识别的 JSON 值");
    }
};

namespace {

template <class T>
T take(simdjson::simdjson_result<T> result) {
    T out;
    if (auto error = std::move(result).get(out)) throw JSONDecodeError(describe(error));
    return out;
}

// The on-demand parser leaves depth to its caller: without this check a deep line recurses
// until the stack runs out. Counted as the DOM parser counts, so both paths take the same texts.
void checkDepth(std::size_t depth) {
    if (depth >= JSONValue::maxDepth) throw JSONDecodeError(describe(simdjson::DEPTH_ERROR));
}

// Shared by the document and its values, which offer the same reading calls.
template <class Node>
JSONValue fromOnDemand(Node& node, std::size_t depth) {
    using simdjson::ondemand::json_type;
    switch (take(node.type())) {
        case json_type::array: {
            checkDepth(depth);
            JSONValue::Array items;
            for (auto child : take(node.get_array())) {
                simdjson::ondemand::value item = take(std::move(child));
                items.push_back(fromOnDemand(item, depth + 1));
            }
            return JSONValue(std::move(items));
        }
        case json_type::object: {
            checkDepth(depth);
            std::vector<JSONObject::Member> members;
            for (auto entry : take(node.get_object())) {
                simdjson::ondemand::field field = take(std::move(entry));
                std::string key(take(field.unescaped_key()));
                simdjson::ondemand::value item = field.value();
                members.emplace_back(std::move(key), fromOnDemand(item, depth + 1));
            }
            return JSONValue(JSONObject(std::move(members)));
        }
        case json_type::number: {
            // The number type of an integer beyond 64 bits reads as an integer kind whose
            // getters then fail: try the exact forms first, the double last.
            std::int64_t signedValue;
            if (node.get_int64().get(signedValue) == simdjson::SUCCESS) return JSONValue(signedValue);
            std::uint64_t unsignedValue;
            if (node.get_uint64().get(unsignedValue) == simdjson::SUCCESS) return fromUnsigned(unsignedValue);
            return JSONValue(take(node.get_double()));
        }
        case json_type::string: return JSONValue(std::string(take(node.get_string())));
        case json_type::boolean: return JSONValue(take(node.get_bool()));
        case json_type::null:
            if (take(node.is_null())) return JSONValue();
            break;
    }
    throw JSONDecodeError("无法识别的 JSON 值");
}

JSONValue readWithBigIntegers(const simdjson::padded_string& text) {
    simdjson::ondemand::parser parser;
    if (auto error = parser.allocate(text.size(), JSONValue::maxDepth)) throw JSONDecodeError(describe(error));
    simdjson::ondemand::document document = take(parser.iterate(text));
    JSONValue value = fromOnDemand(document, 1);
    // Past the last token the location is out of bounds; anything else is trailing content.
    const char* location = nullptr;
    if (document.current_location().get(location) == simdjson::SUCCESS) throw JSONDecodeError(describe(simdjson::TRAILING_CONTENT));
    return value;
}

simdjson::dom::parser smallParser() {
    simdjson::dom::parser p;
    // A failed allocation here shows again, as an error, at the first parse.
    if (p.allocate(64 * 1024, JSONValue::maxDepth)) return simdjson::dom::parser();
    return p;
}

simdjson::dom::parser& threadParser() {
    // One parser per thread keeps its buffers between calls; parsers are not thread-safe.
    thread_local simdjson::dom::parser parser = smallParser();
    return parser;
}

}  // namespace

JSONValue JSONValue::parse(std::string_view text) {
    constexpr std::size_t largeText = 1u << 20;
    // simdjson reads a little past the end; the text goes into a per-thread buffer with that
    // padding, which keeps its pages between calls instead of mapping fresh ones each time.
    thread_local std::string scratch;
    scratch.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    scratch.assign(text);
    scratch.append(simdjson::SIMDJSON_PADDING, '\0');

    simdjson::dom::parser& parser = threadParser();
    if (text.size() > parser.capacity()) {
        if (auto error = parser.allocate(text.size(), maxDepth)) throw JSONDecodeError(describe(error));
    }
    // A large text must not pin its copy and the parser's buffers (several times its size)
    // for the thread's lifetime, whether it reads or not.
    struct ReleaseAfterLargeText {
        std::size_t size;
        ~ReleaseAfterLargeText() {
            if (size < largeText) return;
            std::string().swap(scratch);
            threadParser() = smallParser();
            ::malloc_trim(0);
        }
    } release{text.size()};
    element root;
    auto error = parser.parse(scratch.data(), text.size(), false).get(root);
    if (error == simdjson::NUMBER_ERROR) return readWithBigIntegers(simdjson::padded_string(text));
    if (error) throw JSONDecodeError(describe(error));
    JSONValue value;
    JSONReaderAccess::fromDOM(root, value);
    return value;
}

}  // namespace zent
