#include "LinkRecorder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using zent::Frame;
using zent::JSONValue;
using zent::RPCError;

TEST(HostLink, ConcurrentCallsGetTheirOwnAnswersInAnyOrder) {
    LinkRecorder recorder;
    auto first = std::async(std::launch::async, [&] { return recorder.link->call("host.a", JSONValue(), 5.0); });
    auto frames = recorder.waitForFrames(1);
    auto second = std::async(std::launch::async, [&] { return recorder.link->call("host.b", JSONValue(), 5.0); });
    frames = recorder.waitForFrames(2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].id, 1u);
    EXPECT_EQ(frames[1].id, 2u);
    recorder.link->receive(Frame::ok(2, JSONValue("second")));
    recorder.link->receive(Frame::ok(1, JSONValue("first")));
    EXPECT_EQ(first.get(), JSONValue("first"));
    EXPECT_EQ(second.get(), JSONValue("second"));
}

TEST(HostLink, TimeOutAndLateAnswer) {
    LinkRecorder recorder;
    auto start = std::chrono::steady_clock::now();
    try {
        recorder.link->call("host.notify", JSONValue(), 0.2);
        ADD_FAILURE() << "no time-out";
    } catch (const RPCError& error) {
        EXPECT_EQ(error.code, -32003);
        EXPECT_EQ(error.message, "host.notify 调用超时");
    }
    EXPECT_GE(std::chrono::steady_clock::now() - start, 200ms);
    // The late answer finds no waiting call and changes nothing.
    recorder.link->receive(Frame::ok(1, JSONValue("late")));
    EXPECT_TRUE(recorder.endings.empty());
}

TEST(HostLink, AnswerShapes) {
    struct Case {
        const char* answer;  // the frame after the id
        std::optional<JSONValue> result;
        std::optional<std::int64_t> errorCode;
    } cases[] = {
        {R"("result":5,"error":{"code":-32004,"message":"no"})", std::nullopt, -32004},
        {R"("other":true)", JSONValue(), std::nullopt},
        {R"("result":{"a":1})", JSONValue::object({{"a", 1}}), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        LinkRecorder recorder;
        auto call = std::async(std::launch::async, [&] { return recorder.link->call("host.x", JSONValue(), 5.0); });
        recorder.waitForFrames(1);
        recorder.link->receive(Frame::decode(std::string(R"({"jsonrpc":"2.0","id":1,)") + c.answer + "}"));
        if (c.errorCode) {
            try {
                call.get();
                ADD_FAILURE() << "no error";
            } catch (const RPCError& error) {
                EXPECT_EQ(error.code, *c.errorCode);
            }
        } else {
            EXPECT_EQ(call.get(), *c.result);
        }
    }
}

TEST(HostLink, ShutAnswersOnlyWithAnIdAndEndsEvenBeforeInstall) {
    LinkRecorder withID;
    withID.link->receive(Frame::request(5, "mod.shut", JSONValue()));
    ASSERT_EQ(withID.written.size(), 1u);
    EXPECT_EQ(withID.written[0].id, 5u);
    EXPECT_FALSE(withID.written[0].isCall());
    EXPECT_FALSE(withID.written[0].error);
    EXPECT_EQ(withID.endings, std::vector<int>{0});

    for (const char* method : {"mod.shut", "mod.shutdown"}) {
        LinkRecorder notification;
        notification.link->receive(Frame::notification(method, JSONValue()));
        EXPECT_TRUE(notification.written.empty()) << method;
        EXPECT_EQ(notification.endings, std::vector<int>{0}) << method;
    }
}

TEST(HostLink, BacklogIsReplayedAtInstall) {
    LinkRecorder recorder;
    recorder.link->receive(Frame::request(1, "echo", JSONValue("early")));
    recorder.link->receive(Frame::notification("echo", JSONValue("note")));
    EXPECT_TRUE(recorder.written.empty());
    zent::Router router;
    router.on("echo", [](const JSONValue& params, zent::HostLink&) { return params; });
    recorder.link->install(router);
    auto frames = recorder.waitForFrames(1);
    std::this_thread::sleep_for(50ms);  // a notification must never be answered
    std::lock_guard guard(recorder.mutex);
    ASSERT_EQ(recorder.written.size(), 1u);
    EXPECT_EQ(recorder.written[0].id, 1u);
    EXPECT_EQ(recorder.written[0].result, JSONValue("early"));
}

TEST(HostLink, TrayIconIsBase64WithIntegerSize) {
    LinkRecorder recorder;
    recorder.link->trayIcon("battery", std::string(8, '\x7f'), 2, 1, "k", false);
    auto frames = recorder.waitForFrames(1);
    const JSONValue* icon = frames[0].params->get("icon");
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->get("rgba")->stringValue()->size(), 12u);
    EXPECT_EQ(icon->get("w")->kind(), JSONValue::Kind::integer);
    EXPECT_EQ(*icon->get("h"), JSONValue(1));
    EXPECT_EQ(*frames[0].params->get("mode"), JSONValue("battery"));
    EXPECT_FALSE(frames[0].id.has_value());
}

// The tray texts of one sample leave in one write, in their order: the shell wakes once for them.
TEST(HostLink, TrayTextsGoOutTogetherInOneWrite) {
    LinkRecorder recorder;
    recorder.link->trayTexts({{"cpu", "CPU 3%"}, {"mem", "RAM 63%"}, {"net", "↓0B ↑0B"}});
    auto frames = recorder.waitForFrames(3);
    ASSERT_EQ(frames.size(), 3u);
    const char* modes[] = {"cpu", "mem", "net"};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(*frames[i].method, "host.tray.push");
        EXPECT_EQ(*frames[i].params->get("mode"), JSONValue(modes[i]));
        EXPECT_FALSE(frames[i].id.has_value());
    }
    EXPECT_EQ(*frames[1].params->get("text"), JSONValue("RAM 63%"));
    std::lock_guard guard(recorder.mutex);
    EXPECT_EQ(recorder.writes, 1u);
}

// Every thread of the pool is held by a slow request: a fast one behind them is still answered
// first, a notification is not answered at all, and the slow ones answer when they can.
TEST(HostLink, AtTheThreadCapSlowRequestsDoNotHoldUpAFastOne) {
    LinkRecorder recorder({.maxThreads = 2, .extraThreads = 2, .maxInFlight = 64, .stallAfter = std::chrono::milliseconds(10)});
    std::mutex mutex;
    std::condition_variable changed;
    int slowRunning = 0;
    bool release = false;
    zent::Router router;
    router.on("slow", [&](const JSONValue&, zent::HostLink&) {
        std::unique_lock lock(mutex);
        ++slowRunning;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
        return JSONValue("slow");
    });
    router.on("fast", [](const JSONValue& params, zent::HostLink&) { return params; });
    recorder.link->install(router);
    recorder.link->receive(Frame::request(1, "slow", JSONValue()));
    recorder.link->receive(Frame::request(2, "slow", JSONValue()));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 5s, [&] { return slowRunning == 2; }));
    }
    recorder.link->receive(Frame::notification("fast", JSONValue("unanswered")));
    recorder.link->receive(Frame::request(3, "fast", JSONValue("fast")));
    auto frames = recorder.waitForFrames(1, 10s);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 3u);
    {
        std::lock_guard guard(mutex);
        release = true;
        changed.notify_all();
    }
    frames = recorder.waitForFrames(3, 10s);
    std::this_thread::sleep_for(50ms);  // a notification must never be answered
    std::lock_guard guard(recorder.mutex);
    ASSERT_EQ(recorder.written.size(), 3u);
    EXPECT_EQ(recorder.written[1].result, JSONValue("slow"));
    EXPECT_EQ(recorder.written[2].result, JSONValue("slow"));
}

namespace {

// Holds handlers until opened, and counts those waiting.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    int waiting = 0;
    bool open = false;

    void pass() {
        std::unique_lock lock(mutex);
        ++waiting;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
    }
    bool waitForWaiting(int n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return waiting >= n; });
    }
    void release() {
        std::lock_guard guard(mutex);
        open = true;
        changed.notify_all();
    }
};


std::set<std::uint64_t> idsOf(const std::vector<Frame>& frames, std::int64_t code) {
    std::set<std::uint64_t> ids;
    for (const Frame& frame : frames)
        if (frame.error && frame.error->code == code) ids.insert(*frame.id);
    return ids;
}

}  // namespace

// Every request on the pool waits for the shell's answer to its own call, and more requests
// come than the pool and the backlog hold. The reader is never held: the excess is refused
// at once, and the answers behind the flood still reach the waiting handlers.
TEST(HostLink, AFloodPastTheBacklogIsRefusedAndOurAnswersStillGetThrough) {
    LinkRecorder recorder({.maxThreads = 2, .extraThreads = 0, .maxInFlight = 2, .stallAfter = 10ms}, 2);
    zent::Router router;
    router.on("ask", [](const JSONValue& params, zent::HostLink& host) {
        return host.call("host.q", params, 3.0);
    });
    router.on("note", [](const JSONValue&, zent::HostLink&) { return JSONValue(); });
    recorder.link->install(router);

    const auto start = std::chrono::steady_clock::now();
    for (std::uint64_t id = 1; id <= 10; ++id) recorder.link->receive(Frame::request(id, "ask", JSONValue(static_cast<std::int64_t>(id))));
    recorder.link->receive(Frame::notification("note", JSONValue()));
    // 1 and 2 on the pool, 3 and 4 in the backlog, 5 to 10 refused without waiting for anything.
    auto frames = recorder.waitForFrames(8);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << "the reader was held";
    EXPECT_EQ(idsOf(frames, zent::RPC::busy), (std::set<std::uint64_t>{5, 6, 7, 8, 9, 10}));

    // Answer each call on the shell as it comes; the backlog's requests then make theirs.
    std::set<std::uint64_t> asked;
    auto unasked = [&](const std::vector<Frame>& written) {
        std::vector<Frame> calls;
        for (const Frame& frame : written)
            if (frame.method == "host.q" && !asked.count(*frame.id)) calls.push_back(frame);
        return calls;
    };
    while (asked.size() < 4) {
        std::vector<Frame> calls;
        {
            std::unique_lock lock(recorder.mutex);
            if (!recorder.changed.wait_for(lock, 5s, [&] { return !unasked(recorder.written).empty(); })) break;
            calls = unasked(recorder.written);
        }
        for (const Frame& call : calls) {
            asked.insert(*call.id);
            recorder.link->receive(Frame::ok(*call.id, JSONValue::object({{"for", *call.params}})));
        }
    }
    EXPECT_EQ(asked.size(), 4u);
    frames = recorder.waitForFrames(6 + 4 + 4);
    std::set<std::uint64_t> answered;
    for (const Frame& frame : frames) {
        if (frame.isCall() || frame.error) continue;
        answered.insert(*frame.id);
        EXPECT_EQ(frame.result, JSONValue::object({{"for", static_cast<std::int64_t>(*frame.id)}}));
    }
    EXPECT_EQ(answered, (std::set<std::uint64_t>{1, 2, 3, 4}));
    EXPECT_TRUE(idsOf(frames, zent::RPC::timeout).empty());
    // Once the flood has drained, requests are taken again; nothing came before this answer, so
    // the dropped notification was never answered.
    const std::size_t before = frames.size();
    recorder.link->receive(Frame::request(11, "note", JSONValue()));
    frames = recorder.waitForFrames(before + 1);
    EXPECT_EQ(frames.size(), before + 1);
    EXPECT_EQ(frames.back().id, 11u);
    EXPECT_FALSE(frames.back().error);
}

// Requests that come before the module is set up wait for it, but not without bound: the
// excess is refused at once, so that the answer to the handshake still gets through.
TEST(HostLink, TheBacklogBeforeInstallIsBounded) {
    LinkRecorder recorder({}, 2);
    for (std::uint64_t id : {1, 2, 3})
        recorder.link->receive(Frame::request(id, "echo", JSONValue(static_cast<std::int64_t>(id))));
    auto frames = recorder.waitForFrames(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].id, 3u);
    ASSERT_TRUE(frames[0].error);
    EXPECT_EQ(frames[0].error->code, zent::RPC::busy);

    zent::Router router;
    router.on("echo", [](const JSONValue& params, zent::HostLink&) { return params; });
    recorder.link->install(router);
    frames = recorder.waitForFrames(3);
    ASSERT_EQ(frames.size(), 3u);
    std::set<std::uint64_t> answered;
    for (std::size_t i = 1; i < frames.size(); ++i) {
        EXPECT_EQ(frames[i].result, JSONValue(static_cast<std::int64_t>(*frames[i].id)));
        answered.insert(*frames[i].id);
    }
    EXPECT_EQ(answered, (std::set<std::uint64_t>{1, 2}));
}

// With nothing else running, the reader serves a request itself. One that takes long hands the
// reading on to another thread: the requests behind it are read and answered meanwhile, and
// the first reader, once done, learns that it no longer reads.
TEST(HostLink, AReaderThatRunsASlowRequestHandsTheReadingOn) {
    std::mutex mutex;
    std::condition_variable changed;
    int handOvers = 0;
    bool slowStarted = false;
    LinkRecorder recorder({}, zent::HostLink::defaultMaxWaiting, [&] {
        std::lock_guard guard(mutex);
        // On a slow machine (a sanitizer build) even the fast request may pass the hand-over
        // time; this channel declines those, so that the reader goes on as the test expects.
        if (!slowStarted) return false;
        ++handOvers;
        changed.notify_all();
        return true;
    });
    Gate gate;
    std::thread::id firstReader;
    std::set<std::thread::id> servedOn;
    zent::Router router;
    router.on("slow", [&](const JSONValue&, zent::HostLink&) {
        {
            std::lock_guard guard(mutex);
            slowStarted = true;
        }
        gate.pass();
        return JSONValue("slow");
    });
    router.on("fast", [&](const JSONValue& params, zent::HostLink&) {
        std::lock_guard guard(mutex);
        servedOn.insert(std::this_thread::get_id());
        return params;
    });
    recorder.link->install(router);

    // The first reader serves a fast request itself and reads on.
    std::promise<bool> readsOn;
    std::thread first([&] {
        firstReader = std::this_thread::get_id();
        bool fast = recorder.link->receive(Frame::request(1, "fast", JSONValue("one")));
        bool slow = recorder.link->receive(Frame::request(2, "slow", JSONValue()));
        readsOn.set_value(fast && slow);
    });
    ASSERT_TRUE(gate.waitForWaiting(1));
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return handOvers == 1; })) << "the slow request kept the reading";
    }
    // The new reader: with the slow request still running, the next one goes to the pool.
    EXPECT_TRUE(recorder.link->receive(Frame::request(3, "fast", JSONValue("three"))));
    auto frames = recorder.waitForFrames(2);
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_EQ(frames[0].id, 1u);
    EXPECT_EQ(frames[1].id, 3u) << "the fast request waited for the slow one";

    gate.release();
    auto future = readsOn.get_future();
    EXPECT_FALSE(future.get()) << "the first reader must stop reading: another thread reads now";
    first.join();
    frames = recorder.waitForFrames(3);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[2].result, JSONValue("slow"));
    std::lock_guard guard(mutex);
    EXPECT_EQ(handOvers, 1);
    EXPECT_TRUE(servedOn.count(firstReader)) << "the idle reader served the first request itself";
    EXPECT_EQ(servedOn.size(), 2u) << "the third ran on the pool";
}

// A request on the pool no longer counts as running once its answer is out: what the shell
// sends after that answer is served by the reader itself, so that requests read together
// (a burst of events, say) run one after another in their order, not side by side on the pool.
TEST(HostLink, ARequestSentAfterAnAnswerFindsNothingRunning) {
    std::mutex mutex;
    std::condition_variable changed;
    bool firstAnswerOut = false, letItReturn = false;
    std::map<std::uint64_t, std::thread::id> servedOn;
    std::vector<std::uint64_t> answered;
    auto link = std::make_shared<zent::HostLink>(
        "clipboard", zent::HostLink::Channel{[&](std::string_view line) {
                                                 Frame frame = Frame::decode(line);
                                                 std::unique_lock lock(mutex);
                                                 answered.push_back(*frame.id);
                                                 changed.notify_all();
                                                 if (*frame.id != 1) return;
                                                 // The first answer's writer stays in its write
                                                 // while the shell, having read it, sends more.
                                                 firstAnswerOut = true;
                                                 changed.wait(lock, [&] { return letItReturn; });
                                             },
                                             [](int) {},
                                             // The reader may run requests itself; it never
                                             // hands the reading on.
                                             [] { return false; }});
    zent::Router router;
    router.on("where", [&](const JSONValue&, zent::HostLink&) { return JSONValue(); });
    router.on("here", [&](const JSONValue& params, zent::HostLink&) {
        std::lock_guard guard(mutex);
        servedOn[static_cast<std::uint64_t>(*params.intValue())] = std::this_thread::get_id();
        return JSONValue();
    });
    // Before install the first request waits in the backlog; install hands it to the pool.
    EXPECT_TRUE(link->receive(Frame::request(1, "where", JSONValue())));
    link->install(router);
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return firstAnswerOut; }));
    }
    EXPECT_TRUE(link->receive(Frame::request(2, "here", JSONValue(2))));
    {
        std::unique_lock lock(mutex);
        letItReturn = true;
        changed.notify_all();
        ASSERT_TRUE(changed.wait_for(lock, 10s, [&] { return answered.size() == 2; }));
        EXPECT_EQ(servedOn[2], std::this_thread::get_id()) << "the second request went to the pool";
    }
    link.reset();
}
