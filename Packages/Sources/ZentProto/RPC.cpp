/*
 * Builds JSON-RPC frames, turns them into one line of JSON and reads them back. The four factories
 * fill only the members their kind of frame uses, and encodedLine() writes just those that are
 * set. decode() parses a line, checks the types of the envelope's members and moves the payloads
 * out of the parsed tree. Ids take a path of their own in both directions, because they span the
 * full unsigned 64-bit range.
 */
#include "ZentProto/RPC.h"

#include <cmath>
#include <limits>

namespace zent {

RPCError::RPCError(std::int64_t code_, std::string message_) : code(code_), message(std::move(message_)) {
    // Runs in the body because description() reads code and message, which are initialised by
    // then.
    description_ = description();
}

std::string RPCError::description() const {
    return "RPCError(" + std::to_string(code) + "): " + message;
}

Frame Frame::request(std::uint64_t id, std::string method, JSONValue params) {
    Frame frame;
    frame.id = id;
    frame.method = std::move(method);
    frame.params = std::move(params);
    return frame;
}

// Leaves the id unset, and that alone sets it apart from a request.
Frame Frame::notification(std::string method, JSONValue params) {
    Frame frame;
    frame.method = std::move(method);
    frame.params = std::move(params);
    return frame;
}

Frame Frame::ok(std::uint64_t id, JSONValue result) {
    Frame frame;
    frame.id = id;
    frame.result = std::move(result);
    return frame;
}

Frame Frame::failure(std::uint64_t id, RPCError error) {
    Frame frame;
    frame.id = id;
    frame.error = std::move(error);
    return frame;
}

namespace {

// Starts with a comma, so some member must already be written; encodedLine puts "jsonrpc" first
// for that. The key is not escaped and has to be plain text.
void appendKey(std::string& out, const char* key) {
    out += ",\"";
    out += key;
    out += "\":";
}

// Ids are unsigned 64-bit; a number with a fraction, a sign or beyond the range is no id.
std::optional<std::uint64_t> readID(const JSONValue& value) {
    if (auto i = std::get_if<std::int64_t>(&value.storage())) {
        if (*i < 0) throw DecodeError(nullptr, "id: 不是无符号整数");
        return static_cast<std::uint64_t>(*i);
    }
    if (auto d = std::get_if<double>(&value.storage())) {
        // The upper literal rounds to 2^64 as a double, so the comparison lets exactly that value
        // through as well.
        if (std::isfinite(*d) && std::trunc(*d) == *d && *d >= 0 && *d <= 18446744073709551615.0) {
            // 2^64 does not fit the target type and casting it would be undefined, so it becomes
            // the largest id. Smaller whole values, such as 2^63, convert exactly.
            if (*d >= 18446744073709551615.0) return std::numeric_limits<std::uint64_t>::max();
            return static_cast<std::uint64_t>(*d);
        }
    }
    // Strings, booleans and containers end here too, along with fractions and negative doubles.
    throw DecodeError(nullptr, "id: 不是无符号整数");
}

}  // namespace

std::string Frame::encodedLine() const {
    // Written by hand rather than through JSONValue: the id is unsigned 64-bit, and the
    // params and result are the bulk of a frame, which should not be copied on the way out.
    std::string out = "{\"jsonrpc\":";
    JSONValue(jsonrpc).writeTo(out);
    if (id) {
        appendKey(out, "id");
        out += std::to_string(*id);
    }
    if (method) {
        appendKey(out, "method");
        JSONValue(*method).writeTo(out);
    }
    if (params) {
        appendKey(out, "params");
        params->writeTo(out);
    }
    if (result) {
        appendKey(out, "result");
        result->writeTo(out);
    }
    if (error) {
        appendKey(out, "error");
        encode(*error).writeTo(out);
    }
    // No line feed is added; the result is the bare object.
    out += '}';
    return out;
}

Frame Frame::decode(std::string_view line) {
    JSONValue value = JSONValue::parse(line);
    // Points into value, which must therefore outlive the lookups below.
    JSONObject* object = value.objectValue();
    if (object == nullptr) throw DecodeError(nullptr, "帧不是 JSON 对象");
    Frame frame;
    const JSONValue* version = object->find("jsonrpc");
    if (version == nullptr || version->isNull()) throw DecodeError(nullptr, "jsonrpc: 缺少必需的键");
    if (version->stringValue() == nullptr) throw DecodeError(nullptr, "jsonrpc: 类型不符:应为字符串");
    frame.jsonrpc = *version->stringValue();
    // An explicit null counts as absent, here and for the other optional members.
    if (const JSONValue* id = object->find("id"); id != nullptr && !id->isNull()) frame.id = readID(*id);
    if (const JSONValue* method = object->find("method"); method != nullptr && !method->isNull()) {
        if (method->stringValue() == nullptr) throw DecodeError(nullptr, "method: 类型不符:应为字符串");
        frame.method = *method->stringValue();
    }
    // Parameters and results are moved out: they can be megabytes.
    if (JSONValue* params = object->find("params"); params != nullptr && !params->isNull())
        frame.params = std::move(*params);
    if (JSONValue* result = object->find("result"); result != nullptr && !result->isNull())
        frame.result = std::move(*result);
    if (const JSONValue* error = object->find("error"); error != nullptr && !error->isNull()) {
        // Gives the codec the key this record sits under, with no parent above it.
        CodecPath here{nullptr, "error"};
        RPCError decoded;
        decodeInto(*error, decoded, &here);
        frame.error = std::move(decoded);
    }
    // Which combination of members is present is not checked; the caller tells requests,
    // notifications and replies apart.
    return frame;
}

std::size_t Frame::hash() const {
    std::size_t seed = canonicalHash(jsonrpc);
    seed = hashCombine(seed, hashValue(id));
    seed = hashCombine(seed, hashValue(method));
    seed = hashCombine(seed, hashValue(params));
    seed = hashCombine(seed, hashValue(result));
    seed = hashCombine(seed, hashValue(error));
    return seed;
}

}  // namespace zent
