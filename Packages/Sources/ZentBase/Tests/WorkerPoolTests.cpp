#include "ZentBase/WorkerPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <set>
#include <thread>

using namespace std::chrono_literals;
using zent::WorkerPool;

namespace {

// Holds jobs until opened.
class Gate {
public:
    void wait() {
        std::unique_lock lock(mutex_);
        ++waiting_;
        changed_.notify_all();
        changed_.wait(lock, [&] { return open_; });
    }
    void open() {
        std::lock_guard guard(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    bool waitForWaiting(int n) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 10s, [&] { return waiting_ >= n; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int waiting_ = 0;
    bool open_ = false;
};

template <class F>
bool eventually(F condition) {
    for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;) {
        if (condition()) return true;
        std::this_thread::sleep_for(5ms);
    }
    return condition();
}

}  // namespace

TEST(WorkerPool, ThreadsAreReusedAndIdleOnesEnd) {
    WorkerPool pool({.maxThreads = 4, .extraThreads = 0, .maxInFlight = 100, .stallAfter = 100ms, .idleTimeout = 50ms});
    std::mutex mutex;
    std::set<std::thread::id> seen;
    for (int i = 0; i < 200; ++i) {
        std::promise<void> done;
        pool.submit([&] {
            std::lock_guard guard(mutex);
            seen.insert(std::this_thread::get_id());
            done.set_value();
        });
        done.get_future().wait();
    }
    EXPECT_LE(seen.size(), 4u) << "two hundred jobs, never more threads than the cap";
    EXPECT_TRUE(eventually([&] { return pool.threads() == 0; })) << "idle threads end";
    std::promise<void> again;
    pool.submit([&] { again.set_value(); });
    EXPECT_EQ(again.get_future().wait_for(10s), std::future_status::ready) << "and come back when needed";
}

// One job at a time after a burst: the thread idle the shortest time takes each, so the others
// reach their time-out and end instead of being woken in turn for good.
TEST(WorkerPool, UnderATrickleTheSpareThreadsOfABurstEnd) {
    WorkerPool pool({.maxThreads = 8, .extraThreads = 0, .maxInFlight = 100, .stallAfter = 100ms, .idleTimeout = 100ms});
    Gate gate;
    for (int i = 0; i < 8; ++i) pool.submit([&] { gate.wait(); });
    ASSERT_TRUE(gate.waitForWaiting(8));
    gate.open();
    ASSERT_TRUE(eventually([&] { return pool.inFlight() == 0; }));
    ASSERT_EQ(pool.threads(), 8u);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (pool.threads() > 1 && std::chrono::steady_clock::now() < end) {
        std::promise<void> done;
        pool.submit([&] { done.set_value(); });
        done.get_future().wait();
        // The next job comes once this one's thread is idle again, as under a light load:
        // sooner, the pool would rightly grow for it.
        ASSERT_TRUE(eventually([&] { return pool.inFlight() == 0; }));
    }
    EXPECT_LE(pool.threads(), 1u);
}

TEST(WorkerPool, GrowsWhileAllAreBusyUpToTheCap) {
    WorkerPool pool({.maxThreads = 3, .extraThreads = 0, .maxInFlight = 100, .stallAfter = 10ms, .idleTimeout = 10s});
    Gate gate;
    for (int i = 0; i < 5; ++i) pool.submit([&] { gate.wait(); });
    ASSERT_TRUE(gate.waitForWaiting(3));
    EXPECT_EQ(pool.threads(), 3u);
    EXPECT_EQ(pool.inFlight(), 5u);
    gate.open();
    EXPECT_TRUE(eventually([&] { return pool.inFlight() == 0; }));
    EXPECT_EQ(pool.threads(), 3u);
}

// Slow jobs hold every thread of the cap: a quick job behind them still runs, on a thread
// grown past the cap because the queue stopped moving.
TEST(WorkerPool, SlowJobsAtTheCapNeverHoldUpAQuickOne) {
    WorkerPool pool({.maxThreads = 2, .extraThreads = 2, .maxInFlight = 100, .stallAfter = 10ms, .idleTimeout = 10s});
    Gate gate;
    for (int i = 0; i < 2; ++i) pool.submit([&] { gate.wait(); });
    ASSERT_TRUE(gate.waitForWaiting(2));
    std::promise<void> quick;
    pool.submit([&] { quick.set_value(); });
    EXPECT_EQ(quick.get_future().wait_for(10s), std::future_status::ready);
    // One reserve thread does it; on a slow machine the next stall check may add the second
    // before the first has started, but never more than the reserve holds.
    EXPECT_GE(pool.threads(), 3u);
    EXPECT_LE(pool.threads(), 4u);
    gate.open();
}

TEST(WorkerPool, PastTheBoundSubmitWaitsInsteadOfFailing) {
    WorkerPool pool({.maxThreads = 1, .extraThreads = 0, .maxInFlight = 2, .stallAfter = 10ms, .idleTimeout = 10s});
    Gate gate;
    std::atomic<int> ran{0};
    pool.submit([&] { gate.wait(); ++ran; });
    pool.submit([&] { ++ran; });
    std::atomic<bool> submitted{false};
    std::thread reader([&] {
        pool.submit([&] { ++ran; });
        submitted = true;
    });
    ASSERT_TRUE(gate.waitForWaiting(1));
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(submitted) << "the third job waits for room";
    EXPECT_EQ(pool.inFlight(), 2u);
    gate.open();
    reader.join();
    EXPECT_TRUE(eventually([&] { return ran == 3; }));
}
