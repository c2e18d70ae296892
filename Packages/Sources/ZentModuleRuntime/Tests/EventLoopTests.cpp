// The loop that runs a backend's timed passes and watched descriptors: served by a thread that
// asked for it (the runtime's main thread), and safe to leave from any thread.
#include "ZentModuleRuntime/EventLoop.h"

#include "ZentTesting/WaitUntil.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace {

using namespace std::chrono_literals;
using zent::testing::waitUntil;

struct Seen {
    std::mutex mutex;
    std::multiset<std::string> calls;
    std::set<std::thread::id> threads;

    void note(const std::string& what) {
        std::lock_guard guard(mutex);
        calls.insert(what);
        threads.insert(std::this_thread::get_id());
    }
    std::size_t count(const std::string& what) {
        std::lock_guard guard(mutex);
        return calls.count(what);
    }
};

TEST(EventLoop, AThreadThatServesItRunsEveryPassAndWatchItself) {
    zent::EventLoop loop;
    loop.servedByCaller();
    Seen seen;
    int ends[2];
    ASSERT_EQ(::pipe2(ends, O_CLOEXEC | O_NONBLOCK), 0);
    // Added before anyone serves: they wait for the server, and no thread is started for them.
    loop.every(
        [&] {
            seen.note("pass");
            return std::chrono::milliseconds(1);
        },
        0ms);
    const zent::EventLoop::Id far = loop.every(
        [&] {
            seen.note("far");
            return std::chrono::milliseconds(24h);
        },
        24h);
    loop.watch(ends[0], [&](short) {
        char byte;
        while (::read(ends[0], &byte, 1) > 0) seen.note("readable");
    });
    std::thread server([&] { loop.run(); });

    EXPECT_TRUE(waitUntil([&] { return seen.count("pass") >= 3; }));
    ASSERT_EQ(::write(ends[1], "x", 1), 1);
    EXPECT_TRUE(waitUntil([&] { return seen.count("readable") == 1; }));
    loop.runSoon(far);
    EXPECT_TRUE(waitUntil([&] { return seen.count("far") == 1; }));

    const std::thread::id serving = server.get_id();
    loop.stop();
    server.join();
    ::close(ends[0]);
    ::close(ends[1]);
    std::lock_guard guard(seen.mutex);
    EXPECT_EQ(seen.threads, std::set<std::thread::id>{serving});
}

// What a pass uses may go once remove() returns: it waits for a run in progress, and the pass
// never runs again.
TEST(EventLoop, RemoveWaitsForTheRunningPassAndEndsIt) {
    zent::EventLoop loop;
    Seen seen;
    std::atomic<bool> running{false}, removed{false}, removedWhileRunning{false};
    const zent::EventLoop::Id pass = loop.every(
        [&] {
            seen.note("pass");
            running = true;
            // remove() is called meanwhile; it must not return before this run has.
            removedWhileRunning = waitUntil([&] { return removed.load(); }, 300ms);
            return std::chrono::milliseconds(0);
        },
        0ms);
    ASSERT_TRUE(waitUntil([&] { return running.load(); }));
    loop.remove(pass);
    removed = true;
    EXPECT_FALSE(removedWhileRunning);

    loop.runSoon(pass);
    loop.every(
        [&] {
            seen.note("after");
            return std::chrono::milliseconds(24h);
        },
        0ms);
    ASSERT_TRUE(waitUntil([&] { return seen.count("after") == 1; }));
    EXPECT_EQ(seen.count("pass"), 1u);
}

}  // namespace
