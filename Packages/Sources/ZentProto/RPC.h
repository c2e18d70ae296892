#pragma once
// JSON-RPC 2.0 frames of the module channel, the protocol's error codes and the hello records.
#include "ZentProto/JSONValue.h"
#include "ZentProto/RecordCodec.h"

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace zent {

namespace RPC {
inline constexpr std::uint32_t protoVersion = 1;
inline constexpr std::int64_t maxFrameBytes = 8 * 1024 * 1024;
inline constexpr std::int64_t methodNotFound = -32601;
inline constexpr std::int64_t invalidParams = -32602;
inline constexpr std::int64_t internalError = -32603;
// A backend with more requests in hand than it holds refuses the rest at once.
inline constexpr std::int64_t busy = -32000;
// Produced by the shell only.
inline constexpr std::int64_t capabilityDenied = -32001;
inline constexpr std::int64_t moduleDown = -32002;
inline constexpr std::int64_t timeout = -32003;
inline constexpr std::int64_t serviceDenied = -32004;
inline constexpr std::int64_t disconnected = -32005;
}  // namespace RPC

// Stands in for a secret setting's value in the copies of the settings the shell hands out.
inline constexpr const char* maskedSecret = "__masked__";

class RPCError : public std::exception {
public:
    RPCError() = default;
    RPCError(std::int64_t code, std::string message);

    std::int64_t code = 0;
    std::string message;

    // "RPCError(<code>): <message>"
    std::string description() const;
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const RPCError& other) const { return code == other.code && message == other.message; }

    template <class V>
    void fields(V& v) {
        v.required("code", code);
        v.required("message", message);
    }
    void afterDecode() { description_ = description(); }

private:
    std::string description_;
};

struct Frame {
    std::string jsonrpc = "2.0";
    std::optional<std::uint64_t> id;
    std::optional<std::string> method;
    std::optional<JSONValue> params;
    std::optional<JSONValue> result;
    std::optional<RPCError> error;

    static Frame request(std::uint64_t id, std::string method, JSONValue params);
    static Frame notification(std::string method, JSONValue params);
    static Frame ok(std::uint64_t id, JSONValue result);
    static Frame failure(std::uint64_t id, RPCError error);

    bool isCall() const { return method.has_value(); }
    bool isResponse() const { return !method.has_value() && id.has_value(); }

    // One line of compact JSON without the line feed; throws JSONEncodeError.
    std::string encodedLine() const;
    // Throws JSONDecodeError or DecodeError; a line that is not a frame object never reads.
    static Frame decode(std::string_view line);

    bool operator==(const Frame&) const = default;
    std::size_t hash() const;
};

struct HelloParams {
    std::string module;
    std::string version;
    std::uint32_t proto = RPC::protoVersion;

    bool operator==(const HelloParams&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("module", module);
        v.required("version", version);
        v.required("proto", proto);
    }
};

struct HelloResult {
    std::string shellVersion;
    std::string dataDir;
    JSONValue settings = JSONValue(JSONObject());
    std::string appearance = "system";
    JSONValue extras = JSONValue(JSONObject());

    bool operator==(const HelloResult&) const = default;
    template <class V>
    void fields(V& v) {
        v.required("shellVersion", shellVersion);
        v.required("dataDir", dataDir);
        v.defaulted("settings", settings, JSONValue(JSONObject()));
        v.defaulted("appearance", appearance, "system");
        v.defaulted("extras", extras, JSONValue(JSONObject()));
    }
};

}  // namespace zent
