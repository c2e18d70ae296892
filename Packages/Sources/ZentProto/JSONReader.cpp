// JSON text to JSONValue in one pass over simdjson's on-demand parser: values are built as
// the tokens go by, with no intermediate tree, and integers beyond 64 bits become doubles on
// the same path as everything else.
#include "ZentProto/JSONValue.h"
#include "ZentProto/MemoryRelease.h"

#include <simdjson.h>

#include <algorithm>
#include <iterator>
#include <limits>
#include <vector>

namespace zent {
namespace {

namespace ondemand = simdjson::ondemand;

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

// The on-demand parser leaves depth to its caller: without this check a deep line recurses
// until the stack runs out. The outermost container is 1, and maxDepth itself is refused.
void checkDepth(std::size_t depth) {
    if (depth >= JSONValue::maxDepth) refuse(simdjson::DEPTH_ERROR);
}

ondemand::parser& threadParser() {
    // One parser per thread keeps its buffers between calls; parsers are not thread-safe.
    thread_local ondemand::parser parser;
    return parser;
}

// One list per depth, kept between texts; a throw leaves them to be cleared on next use.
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

}  // namespace

// Builds values in place: a reader that returned values would move every node once more.
class JSONReaderAccess {
public:
    // Shared by the document and its values, which offer the same reading calls.
    template <class Node>
    static void read(Node& node, JSONValue& out, std::size_t depth) {
        JSONValue::Storage& storage = out.storage_;
        switch (take(node.type())) {
            case ondemand::json_type::array: {
                checkDepth(depth);
                // Gathered in this depth's scratch list, then moved into one exact allocation:
                // growing the value's own list would allocate and move it again and again.
                auto& gathered = scratchAt(itemScratch(), depth);
                for (auto child : take(node.get_array())) {
                    ondemand::value item = take(std::move(child));
                    read(item, gathered.emplace_back(), depth + 1);
                }
                auto& items = storage.emplace<JSONValue::Array>();
                items.reserve(gathered.size());
                std::move(gathered.begin(), gathered.end(), std::back_inserter(items));
                gathered.clear();
                return;
            }
            case ondemand::json_type::object: {
                checkDepth(depth);
                auto& gathered = scratchAt(memberScratch(), depth);
                for (auto entry : take(node.get_object())) {
                    ondemand::field field = take(std::move(entry));
                    JSONObject::Member& member = gathered.emplace_back();
                    member.first.assign(take(field.unescaped_key()));
                    ondemand::value item = field.value();
                    read(item, member.second, depth + 1);
                }
                auto& target = storage.emplace<JSONObject>();
                target.members_.reserve(gathered.size());
                std::move(gathered.begin(), gathered.end(), std::back_inserter(target.members_));
                gathered.clear();
                target.normalise();
                return;
            }
            case ondemand::json_type::number: {
                // An integer beyond 64 bits reads as an integer kind whose getters then fail:
                // the exact forms first, the double last.
                std::int64_t signedValue;
                if (node.get_int64().get(signedValue) == simdjson::SUCCESS) {
                    storage.emplace<std::int64_t>(signedValue);
                    return;
                }
                std::uint64_t unsignedValue;
                if (node.get_uint64().get(unsignedValue) == simdjson::SUCCESS) {
                    if (unsignedValue <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
                        storage.emplace<std::int64_t>(static_cast<std::int64_t>(unsignedValue));
                    else
                        storage.emplace<double>(static_cast<double>(unsignedValue));
                    return;
                }
                storage.emplace<double>(take(node.get_double()));
                return;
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

JSONValue JSONValue::parse(std::string_view text) {
    // simdjson reads a little past the end; the text goes into a per-thread buffer with that
    // padding, which keeps its pages between calls instead of mapping fresh ones each time.
    thread_local std::string scratch;
    // A large text must not pin its copy and the parser's buffers (several times its size)
    // for the thread's lifetime, whether it reads or not.
    struct ReleaseAfterLargeText {
        std::size_t size;
        ~ReleaseAfterLargeText() {
            if (size <= largeFrameBytes) return;
            std::string().swap(scratch);
            threadParser() = ondemand::parser();
            std::vector<std::vector<JSONValue>>().swap(itemScratch());
            std::vector<std::vector<JSONObject::Member>>().swap(memberScratch());
        }
    } release{text.size()};

    scratch.reserve(text.size() + simdjson::SIMDJSON_PADDING);
    scratch.assign(text);
    scratch.append(simdjson::SIMDJSON_PADDING, '\0');

    ondemand::parser& parser = threadParser();
    if (text.size() > parser.capacity() || parser.max_depth() != maxDepth) {
        if (auto error = parser.allocate(std::max<std::size_t>(text.size(), 64 * 1024), maxDepth)) refuse(error);
    }
    ondemand::document document = take(parser.iterate(scratch.data(), text.size(), scratch.size()));
    JSONValue value;
    JSONReaderAccess::read(document, value, 1);
    // Past the last token the location is out of bounds; anything else is trailing content.
    const char* location = nullptr;
    if (document.current_location().get(location) == simdjson::SUCCESS) refuse(simdjson::TRAILING_CONTENT);
    return value;
}

}  // namespace zent
