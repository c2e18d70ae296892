/*
 * Builds the error side of the codec: a failed read hands over its chain of path steps, which
 * becomes a key path put before the reason in the exception text.
 */
#include "ZentProto/RecordCodec.h"

#include <vector>

namespace zent {

// Steps link from the value up to the root, so they are gathered first and printed in reverse: key
// `items`, index 2, key `name` gives `items[2].name`.
std::string CodecPath::render() const {
    std::vector<const CodecPath*> steps;
    for (const CodecPath* step = this; step != nullptr; step = step->parent) steps.push_back(step);
    std::string out;
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        const CodecPath* step = *it;
        if (step->isIndex) {
            out += '[' + std::to_string(step->index) + ']';
        } else {
            if (!out.empty()) out += '.';
            out += step->key;
        }
    }
    return out;
}

// The path is rendered to text here because its steps live on the reader's stack and are gone once
// the throw unwinds.
DecodeError::DecodeError(const CodecPath* path, const std::string& reason)
    : std::runtime_error(path == nullptr ? reason : path->render() + ": " + reason),
      path_(path == nullptr ? std::string() : path->render()),
      reason_(reason) {}

const char* kindName(JSONValue::Kind kind) {
    switch (kind) {
        case JSONValue::Kind::null: return "null";
        case JSONValue::Kind::boolean: return "布尔值";
        case JSONValue::Kind::integer: return "整数";
        case JSONValue::Kind::number: return "数字";
        case JSONValue::Kind::string: return "字符串";
        case JSONValue::Kind::array: return "数组";
        case JSONValue::Kind::object: return "对象";
    }
    return "未知";
}

void throwWrongKind(const CodecPath* path, const char* expected, const JSONValue& found) {
    throw DecodeError(path, std::string("类型不符:应为") + expected + ",实为" + kindName(found.kind()));
}

}  // namespace zent
