#pragma once
// Lines no frame reader may die on, for the tests of both ends of the module channel.
#include <string>
#include <vector>

namespace zent::testing {

// Deep nesting beside an integer beyond 64 bits: the second reading path once skipped the
// depth limit here and overflowed the stack.
inline std::string deepNestingWithBigInteger(std::size_t depth = 200000) {
    return "[123456789012345678901234567890," + std::string(depth, '[') + std::string(depth, ']') + "]";
}

// One of each kind of damage a peer can write; none of them ends in a line feed.
inline std::vector<std::string> hostileLines() {
    return {
        deepNestingWithBigInteger(),
        std::string(600000, '['),
        std::string(600000, '{') + "\"a\":1",
        R"({"jsonrpc":"2.0","id":1e99999,"result":123456789012345678901234567890123456789})",
        R"({"jsonrpc":"2.0","method":"x","params":[-0e-999999, 1e400]})",
        std::string("{\"jsonrpc\":\"2.0\",\"method\":\"\xff\xfe\xc0\x80\",\"params\":{}}"),
        std::string("\x00\x01\x02garbage\x7f\x80\x81", 13),
        "\r",
        "{}",
        "[]",
        "null",
    };
}

// Beyond the 8 MiB frame limit, made of one byte repeated.
constexpr std::size_t oversizedLineBytes = 9 * 1024 * 1024;

}  // namespace zent::testing
