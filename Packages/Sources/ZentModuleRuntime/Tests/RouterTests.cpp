/*
 * Drives the request router through an in-memory link and checks which JSON-RPC frame comes back
 * for each kind of handler outcome. A test installs a router on a LinkRecorder's link, passes
 * frames to receive, and then reads what the link wrote, waiting on the recorder because answers
 * may come from another thread. Requests must yield a result or an error code under their own id,
 * while notifications must yield nothing.
 */
#include "LinkRecorder.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using zent::Frame;
using zent::JSONValue;
using zent::RPCError;

namespace {

struct Needs {
    std::int64_t n = 0;
    std::optional<std::string> maybe;
    template <class V>
    void fields(V& v) {
        v.required("n", n);
        v.optional("maybe", maybe);
    }
};

// An empty object satisfies this record, but null does not: even with no required field, the
// params must be an object.
struct AllOptional {
    std::optional<std::string> maybe;
    template <class V>
    void fields(V& v) {
        v.optional("maybe", maybe);
    }
};

zent::Router makeRouter() {
    zent::Router router;
    router.on<Needs>("typed", [](const Needs& p, zent::HostLink&) { return p.n * 2; });
    router.on<AllOptional>("optional", [](const AllOptional&, zent::HostLink&) {});
    router.on("fail", [](const JSONValue&, zent::HostLink&) -> JSONValue { throw RPCError(-32003, "x"); });
    router.on("throw", [](const JSONValue&, zent::HostLink&) -> JSONValue { throw std::runtime_error("disk full"); });
    router.on("twice", [](const JSONValue&, zent::HostLink&) { return JSONValue(1); });
    // Registering a name again replaces the earlier handler, so a call answers 2, not 1.
    router.on("twice", [](const JSONValue&, zent::HostLink&) { return JSONValue(2); });
    return router;
}

}  // namespace

TEST(Router, AnswersAndErrors) {
    struct Case {
        Frame request;
        std::optional<JSONValue> result;
        // Compared only when result is empty; successful cases leave it 0.
        std::int64_t code;
        std::string messagePrefix;
    } cases[] = {
        {Frame::request(9, "missing", JSONValue()), std::nullopt, -32601, "未知方法 missing"},
        {Frame::request(1, "typed", JSONValue::object({})), std::nullopt, -32602, "参数无法解析:"},
        {Frame::request(2, "typed", JSONValue::object({{"n", 21}})), JSONValue(42), 0, ""},
        {Frame::request(3, "fail", JSONValue()), std::nullopt, -32003, "x"},
        {Frame::request(4, "throw", JSONValue()), std::nullopt, -32603, "disk full"},
        {Frame::request(5, "twice", JSONValue()), JSONValue(2), 0, ""},
        {Frame::request(6, "optional", JSONValue::object({})), JSONValue(), 0, ""},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(*c.request.method);
        // A fresh recorder per case keeps frames[0] the answer to this request alone.
        LinkRecorder recorder;
        recorder.link->install(makeRouter());
        recorder.link->receive(c.request);
        auto frames = recorder.waitForFrames(1);
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].id, c.request.id);
        if (c.result) {
            // A null result may be decoded as an absent one, so both count as null here; the
            // "optional" handler, which returns nothing, relies on this.
            EXPECT_EQ(frames[0].result.value_or(JSONValue()), *c.result);
            EXPECT_FALSE(frames[0].error);
        } else {
            ASSERT_TRUE(frames[0].error);
            EXPECT_EQ(frames[0].error->code, c.code);
            // rfind from position 0 matches only at the start, so the parse error's details after
            // the prefix may vary.
            EXPECT_EQ(frames[0].error->message.rfind(c.messagePrefix, 0), 0u) << frames[0].error->message;
        }
    }
}

TEST(Router, MissingParamsAreNullWhichNoRecordReads) {
    LinkRecorder recorder;
    recorder.link->install(makeRouter());
    // Built by hand so that params stays unset rather than holding an explicit value.
    Frame request;
    request.id = 3;
    request.method = "optional";
    recorder.link->receive(request);
    auto frames = recorder.waitForFrames(1);
    ASSERT_TRUE(frames[0].error);
    EXPECT_EQ(frames[0].error->code, -32602);
}

TEST(Router, NotificationsAreNeverAnswered) {
    LinkRecorder recorder;
    recorder.link->install(makeRouter());
    for (const char* method : {"missing", "fail", "throw", "typed", "twice"})
        recorder.link->receive(Frame::notification(method, JSONValue()));
    // Silence gives no event to wait for, so the handlers get a fixed time to write something
    // wrongly.
    std::this_thread::sleep_for(100ms);
    std::lock_guard guard(recorder.mutex);
    EXPECT_TRUE(recorder.written.empty());
}

TEST(Router, UnencodableResultIsAnsweredWithInternalError) {
    LinkRecorder recorder;
    zent::Router router;
    // The handler itself succeeds; the failure comes on encoding, as JSON has no NaN, and the
    // caller must still get an answer under id 8.
    router.on("nan", [](const JSONValue&, zent::HostLink&) { return JSONValue(std::nan("")); });
    recorder.link->install(router);
    recorder.link->receive(Frame::request(8, "nan", JSONValue()));
    auto frames = recorder.waitForFrames(1);
    ASSERT_TRUE(frames[0].error);
    EXPECT_EQ(frames[0].id, 8u);
    EXPECT_EQ(frames[0].error->code, -32603);
}
