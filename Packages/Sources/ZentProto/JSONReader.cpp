// JSON text to JSONValue. simdjson's tree parser checks the whole text first (syntax, UTF-8,
// depth) into a flat tape that is cheap to walk, and values are built from it. A number that
// parser cannot hold (an integer beyond 64 bits) sends the text down the on-demand parser
// instead, which builds values as the tokens go by and reads such integers as doubles. Both
// paths draw the depth line at the same place and share how members are collected.
#include "ZentProto/JSONValue.h"
#include "ZentProto/MemoryRelease.h"
#include "ZentProto/UnicodeText.h"

#include <simdjson.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <tuple>
#include <vector>

namespace zent {
namespace {

namespace ondemand = simdjson::ondemand;
namespace dom = simdjson::dom;

std::string describe(simdjson::error_code error) {
    return std::string("JSON 文本无法解析:") + simdjson::error_message(error);
}

[[noreturn]] void refuse(simdjson::error_code error) {
    throw JSONDecodeError(describe(error));
}

template <class T>
T take(simdjson::simdjson_result<T> result) {
    T out;
    if (auto error = std::move(result).get(out)) refuse(error);
    return out;
}

// The outermost container is 1, and maxDepth itself is refused. The on-demand parser leaves
// depth to its caller: without this check a deep line recurses until the stack runs out. The
// tree parser stops anything much deeper by itself, but counts an empty innermost container
// differently, so its values are checked the same way.
void checkDepth(std::size_t depth) {
    if (depth >= JSONValue::maxDepth) refuse(simdjson::DEPTH_ERROR);
}

// One parser of each kind per thread keeps its buffers between calls; parsers are not
// thread-safe.
dom::parser& treeParser() {
    thread_local dom::parser parser;
    return parser;
}

ondemand::parser& tokenParser() {
    thread_local ondemand::parser parser;
    return parser;
}

// The buffers of both parsers fit the text; small ones are kept at a floor so that a run of
// small lines does not reallocate.
template <class Parser>
void fit(Parser& parser, std::size_t size, std::size_t depth) {
    if (size <= parser.capacity() && parser.max_depth() == depth) return;
    if (auto error = parser.allocate(std::max<std::size_t>(size, 64 * 1024), depth)) refuse(error);
}

// One list per depth for the on-demand path, which learns a container's count only at its end;
// kept between texts, and a throw leaves them to be cleared on next use.
std::vector<std::vector<JSONValue>>& itemScratch() {
    thread_local std::vector<std::vector<JSONValue>> lists;
    return lists;
}

std::vector<std::vector<JSONObject::Member>>& memberScratch() {
    thread_local std::vector<std::vector<JSONObject::Member>> lists;
    return lists;
}

template <class T>
std::vector<T>& scratchAt(std::vector<std::vector<T>>& lists, std::size_t depth) {
    // Sized once for every depth: growing it later would move the lists of the outer levels
    // while they are being filled.
    if (lists.size() <= JSONValue::maxDepth) lists.resize(JSONValue::maxDepth + 1);
    lists[depth].clear();
    return lists[depth];
}

// Moves a list gathered in scratch into its value's own list: one exact allocation, made after
// the items' own, instead of growing the value's list step by step.
template <class T>
void moveGathered(std::vector<T>& gathered, std::vector<T>& target) {
    target.reserve(gathered.size());
    std::move(gathered.begin(), gathered.end(), std::back_inserter(target));
    gathered.clear();
}

// Code-point order of UTF-8 keys; most keys differ in their first byte, which spares a call.
bool keyBefore(std::string_view a, std::string_view b) {
    if (!a.empty() && !b.empty() && a[0] != b[0]) return static_cast<unsigned char>(a[0]) < static_cast<unsigned char>(b[0]);
    return a < b;
}

// Collects an object's members as read. Senders write keys sorted and plain almost always, so
// only objects that are not pay for normalising and sorting. A key repeated in one object is
// refused: readers differ on which value such an object means (the first, the last, both),
// and no writer of the text we read (ours, the shell's, the tools whose logs we read, the
// services we ask) repeats one, so a repeat is damage or a trick. A repeat is never sorted
// after its twin, so the plain path sends it to normalising, which finds it.
class MemberList {
public:
    explicit MemberList(std::vector<JSONObject::Member>& members) : members_(members) {}

    // The value is constructed from the arguments, in place.
    template <class... Args>
    JSONValue& add(std::string_view key, Args&&... args) {
        if (plainAndSorted_)
            plainAndSorted_ = isASCII(key) && (members_.empty() || keyBefore(members_.back().first, key));
        return members_
            .emplace_back(std::piecewise_construct, std::forward_as_tuple(key), std::forward_as_tuple(std::forward<Args>(args)...))
            .second;
    }

    // As a sink of the tree reader: the key comes first, then the value.
    void nextKey(std::string_view key) { key_ = key; }
    template <class... Args>
    JSONValue& emplace(Args&&... args) {
        return add(key_, std::forward<Args>(args)...);
    }

    bool needsNormalising() const { return !plainAndSorted_; }

private:
    std::vector<JSONObject::Member>& members_;
    std::string_view key_;
    bool plainAndSorted_ = true;
};

// The other sinks of the tree reader: an array's items and the root value.
struct ItemList {
    std::vector<JSONValue>& items;
    template <class... Args>
    JSONValue& emplace(Args&&... args) {
        return items.emplace_back(std::forward<Args>(args)...);
    }
};

struct RootSink {
    JSONValue& value;
    template <class... Args>
    JSONValue& emplace(Args&&... args) {
        return value = JSONValue(std::forward<Args>(args)...);
    }
};

}  // namespace

// Builds values in place: a reader that returned values would move every node once more.
class JSONReaderAccess {
public:
    // From the tree parser's tape: already checked, so no access can fail. The sink constructs
    // the value in its list from the arguments it is given: scalars are born with their case,
    // and containers are filled once added. The tape knows each container's count, so every
    // list is one exact allocation and each value is built where it stays, never moved.
    template <class Sink>
    static void place(dom::element element, std::size_t depth, Sink& sink) {
        switch (element.type()) {
            case dom::element_type::ARRAY: {
                checkDepth(depth);
                JSONValue& value = sink.emplace(JSONValue::Array());
                auto& target = std::get<JSONValue::Array>(value.storage_);
                dom::array array = element.get_array().value_unsafe();
                target.reserve(array.size());
                ItemList items{target};
                for (dom::element child : array) place(child, depth + 1, items);
                return;
            }
            case dom::element_type::OBJECT: {
                checkDepth(depth);
                JSONValue& value = sink.emplace(JSONObject());
                auto& target = std::get<JSONObject>(value.storage_);
                dom::object object = element.get_object().value_unsafe();
                target.members_.reserve(object.size());
                MemberList members(target.members_);
                for (dom::key_value_pair field : object) {
                    members.nextKey(field.key);
                    place(field.value, depth + 1, members);
                }
                if (members.needsNormalising()) target.normalise(JSONObject::Repeats::refuse);
                return;
            }
            case dom::element_type::INT64: sink.emplace(element.get_int64().value_unsafe()); return;
            case dom::element_type::UINT64: sink.emplace(element.get_uint64().value_unsafe()); return;  // above the int range: a double
            case dom::element_type::DOUBLE: sink.emplace(element.get_double().value_unsafe()); return;
            case dom::element_type::STRING: sink.emplace(element.get_string().value_unsafe()); return;
            case dom::element_type::BOOL: sink.emplace(element.get_bool().value_unsafe()); return;
            case dom::element_type::NULL_VALUE: sink.emplace(nullptr); return;
        }
        throw JSONDecodeError("无法识别的 JSON 值");
    }

    // Shared by the on-demand document and its values, which offer the same reading calls.
    template <class Node>
    static void read(Node& node, JSONValue& out, std::size_t depth) {
        JSONValue::Storage& storage = out.storage_;
        switch (take(node.type())) {
            case ondemand::json_type::array: {
                checkDepth(depth);
                auto& gathered = scratchAt(itemScratch(), depth);
                for (auto child : take(node.get_array())) {
                    ondemand::value item = take(std::move(child));
                    read(item, gathered.emplace_back(), depth + 1);
                }
                moveGathered(gathered, storage.emplace<JSONValue::Array>());
                return;
            }
            case ondemand::json_type::object: {
                checkDepth(depth);
                auto& gathered = scratchAt(memberScratch(), depth);
                MemberList members(gathered);
                for (auto entry : take(node.get_object())) {
                    ondemand::field field = take(std::move(entry));
                    JSONValue& value = members.add(take(field.unescaped_key()));
                    ondemand::value item = field.value();
                    read(item, value, depth + 1);
                }
                auto& target = storage.emplace<JSONObject>();
                moveGathered(gathered, target.members_);
                if (members.needsNormalising()) target.normalise(JSONObject::Repeats::refuse);
                return;
            }
            case ondemand::json_type::number: {
                // One parse for every number that fits 64 bits; an integer beyond them fails
                // here and reads as the nearest double.
                ondemand::number number;
                if (node.get_number().get(number) != simdjson::SUCCESS) {
                    storage.emplace<double>(take(node.get_double()));
                    return;
                }
                switch (number.get_number_type()) {
                    case ondemand::number_type::signed_integer: storage.emplace<std::int64_t>(number.get_int64()); return;
                    case ondemand::number_type::unsigned_integer: out = JSONValue(number.get_uint64()); return;  // above the int range: a double
                    case ondemand::number_type::floating_point_number: storage.emplace<double>(number.get_double()); return;
                }
                break;
            }
            case ondemand::json_type::string: storage.emplace<std::string>(take(node.get_string())); return;
            case ondemand::json_type::boolean: storage.emplace<bool>(take(node.get_bool())); return;
            case ondemand::json_type::null:
                if (take(node.is_null())) {
                    storage.emplace<std::monostate>();
                    return;
                }
                break;
        }
        throw JSONDecodeError("无法识别的 JSON 值");
    }
};

namespace {

// simdjson reads a little past the end; the text goes into a per-thread buffer with that
// padding, which keeps its pages between calls instead of mapping fresh ones each time.
std::string& paddedText() {
    thread_local std::string text;
    return text;
}

}  // namespace

void JSONValue::releaseReadBuffers() {
    std::string().swap(paddedText());
    treeParser() = dom::parser();
    tokenParser() = ondemand::parser();
    std::vector<std::vector<JSONValue>>().swap(itemScratch());
    std::vector<std::vector<JSONObject::Member>>().swap(memberScratch());
}

JSONValue JSONValue::parse(std::string_view text) {
    std::string& scratch = paddedText();
    // A large text must not pin its copy and the parsers' buffers (several times its size)
    // for the thread's lifetime, whether it reads or not.
    struct ReleaseAfterLargeText {
        std::size_t size;
        ~ReleaseAfterLargeText() {
            if (size > largeFrameBytes) releaseReadBuffers();
        }
    } release{text.size()};

    scratch.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    scratch.assign(text);
    scratch.append(simdjson::SIMDJSON_PADDING, '\0');

    dom::parser& parser = treeParser();
    fit(parser, text.size(), maxDepth);
    dom::element root;
    auto error = parser.parse(scratch.data(), text.size(), false).get(root);
    JSONValue value;
    if (error == simdjson::SUCCESS) {
        RootSink sink{value};
        JSONReaderAccess::place(root, 1, sink);
        return value;
    }
    if (error != simdjson::NUMBER_ERROR) refuse(error);

    ondemand::parser& tokens = tokenParser();
    fit(tokens, text.size(), maxDepth);
    ondemand::document document = take(tokens.iterate(scratch.data(), text.size(), scratch.size()));
    JSONReaderAccess::read(document, value, 1);
    // Past the last token the location is out of bounds; anything else is trailing content.
    const char* location = nullptr;
    if (document.current_location().get(location) == simdjson::SUCCESS) refuse(simdjson::TRAILING_CONTENT);
    return value;
}

}  // namespace zent
