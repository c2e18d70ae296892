/*
 * Pins down the wire form of frames and hello records by encoding them, parsing the text again and
 * comparing. The cases cover which members are written or left out, what a reader tolerates, what
 * it refuses, and where encoding fails. Expected objects are compared whole, so an extra member
 * fails a test just as a missing one does.
 */
#include "ZentProto/RPC.h"

#include <gtest/gtest.h>

using zent::Frame;
using zent::JSONValue;
using zent::RPCError;

// A null result has to appear in the line, because without it the response would carry neither a
// result nor an error.
TEST(Frame, OkWithNullResultKeepsTheResultMember) {
    Frame frame = Frame::ok(7, JSONValue());
    JSONValue written = JSONValue::parse(frame.encodedLine());
    EXPECT_EQ(written, JSONValue::object({{"jsonrpc", "2.0"}, {"id", 7}, {"result", nullptr}}));
}

TEST(Frame, NotificationHasNoIdMember) {
    Frame frame = Frame::notification("host.emit", JSONValue::object({{"path", "a/b"}}));
    std::string line = frame.encodedLine();
    EXPECT_EQ(line.find("\"id\""), std::string::npos);
    EXPECT_NE(line.find("a/b"), std::string::npos) << "slashes are written bare";
    EXPECT_NE(line.back(), '\n');
    EXPECT_TRUE(frame.isCall());
    EXPECT_FALSE(frame.isResponse());
}

// The third id is the largest 64-bit unsigned value, which a detour through a signed integer or a
// double would not preserve. Equal frames must also hash alike.
TEST(Frame, RoundTripsEveryConstructor) {
    Frame frames[] = {
        Frame::request(1, "m", JSONValue::object({{"k", 1}})),
        Frame::notification("n", JSONValue::array({1, "2"})),
        Frame::ok(18446744073709551615ULL, JSONValue("r")),
        Frame::failure(3, RPCError(-32601, "未知方法 x")),
    };
    for (const Frame& frame : frames) {
        SCOPED_TRACE(frame.encodedLine());
        Frame read = Frame::decode(frame.encodedLine());
        EXPECT_EQ(read, frame);
        EXPECT_EQ(read.hash(), frame.hash());
    }
}

TEST(Frame, ReadingIsLenientWhereItMayBe) {
    // The version text is required but its value is kept as read, not checked.
    EXPECT_EQ(Frame::decode(R"({"jsonrpc":"1.0","id":1,"result":2})").jsonrpc, "1.0");
    Frame notification = Frame::decode(R"({"jsonrpc":"2.0","id":null,"method":"m"})");
    EXPECT_FALSE(notification.id.has_value());
    EXPECT_TRUE(notification.isCall());
    // A null result reads as none, yet the frame still counts as a response because `isResponse()`
    // looks only at `method` and `id`. An `ok` frame with a null result thus doesn't read back
    // equal to itself.
    Frame nullResult = Frame::decode(R"({"jsonrpc":"2.0","id":4,"result":null})");
    EXPECT_TRUE(nullResult.isResponse());
    EXPECT_FALSE(nullResult.result.has_value());
    // 4.0 is a whole number and serves as id 4; the unknown key is ignored.
    EXPECT_EQ(Frame::decode(R"({"jsonrpc":"2.0","id":4.0,"result":1,"extra":[]})").id, 4u);
}

// Covers a missing or null version, ids that are negative, text, fractional or too large, a root
// that is no object, malformed errors and methods, repeated keys, and text that isn't JSON.
TEST(Frame, UnreadableFrames) {
    for (const char* line : {
             R"({"id":1,"method":"m"})",
             R"({"jsonrpc":null,"id":1})",
             R"({"jsonrpc":"2.0","id":-1})",
             R"({"jsonrpc":"2.0","id":"1"})",
             R"({"jsonrpc":"2.0","id":1.5})",
             R"({"jsonrpc":"2.0","id":1e30})",
             R"([{"jsonrpc":"2.0","id":1}])",
             R"({"jsonrpc":"2.0","id":1,"error":{"code":"x","message":"m"}})",
             R"({"jsonrpc":"2.0","id":1,"error":{"code":1}})",
             R"({"jsonrpc":"2.0","method":5})",
             R"({"jsonrpc":"2.0","id":1,"method":"mod.wake","method":"mod.shut"})",
             R"({"jsonrpc":"2.0","id":1,"id":2,"result":null})",
             "not json",
         }) {
        SCOPED_TRACE(line);
        // Accepts any exception because bad text and a wrong shape are reported by different
        // types.
        EXPECT_ANY_THROW(Frame::decode(line));
    }
}

TEST(Frame, EncodingFailsForNaN) {
    // Building the frame succeeds; the failure comes only when the value is written as text.
    Frame frame = Frame::ok(1, JSONValue(std::nan("")));
    EXPECT_THROW(frame.encodedLine(), zent::JSONEncodeError);
}

TEST(RPCError, Description) {
    EXPECT_EQ(RPCError(-32601, "未知方法 x").description(), "RPCError(-32601): 未知方法 x");
    // `what()` returns stored text while `description()` builds it anew, so each is checked.
    EXPECT_STREQ(RPCError(-32003, "host.notify 调用超时").what(), "RPCError(-32003): host.notify 调用超时");
}

TEST(HelloRecords, DefaultsAndRequiredFields) {
    auto minimal = zent::decode<zent::HelloResult>(JSONValue::parse(R"({"shellVersion":"1","dataDir":"/d"})"));
    // An explicit null must give the same record as an absent key for defaulted fields, whereas
    // the missing `dataDir` below fails the read.
    auto withNull = zent::decode<zent::HelloResult>(
        JSONValue::parse(R"({"shellVersion":"1","dataDir":"/d","appearance":null,"settings":null})"));
    EXPECT_EQ(minimal.settings, JSONValue(zent::JSONObject()));
    EXPECT_EQ(minimal.extras, JSONValue(zent::JSONObject()));
    EXPECT_EQ(minimal.appearance, "system");
    EXPECT_EQ(minimal, withNull);
    EXPECT_THROW(zent::decode<zent::HelloResult>(JSONValue::parse(R"({"shellVersion":"1"})")), zent::DecodeError);
    JSONValue params = zent::encode(zent::HelloParams{"clipboard", "1.0.1", zent::RPC::protoVersion});
    EXPECT_EQ(params, JSONValue::object({{"module", "clipboard"}, {"version", "1.0.1"}, {"proto", 1}}));
}
