// The serial work queue: order, one job at a time, the worker's priority, and what becomes of
// waiting jobs when the queue goes.
#include "ZentModuleRuntime/SerialQueue.h"
#include "ZentTesting/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <future>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

TEST(SerialQueue, RunsJobsOneAtATimeInTheOrderPosted) {
    std::mutex mutex;
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    // Declared after the mutex, vector and counters its jobs capture by reference, so it is
    // destroyed first, while they still exist.
    zent::SerialQueue queue;
    for (int i = 0; i < 20; ++i) {
        queue.post([&, i] {
            // The count rises on entry and falls on exit, so two overlapping jobs would push it to
            // 2; the sleep below widens the window in which an overlap could show.
            most = std::max(most.load(), ++running);
            std::this_thread::sleep_for(1ms);
            {
                std::lock_guard guard(mutex);
                order.push_back(i);
            }
            --running;
        });
    }
    queue.waitIdle();
    std::lock_guard guard(mutex);
    ASSERT_EQ(order.size(), 20u);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(most.load(), 1);
}

std::vector<std::string> threadNames() {
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        // getline drops the newline, so names compare equal to plain strings. A thread that ends
        // between the listing and this read adds an empty name.
        std::getline(std::ifstream(task.path() / "comm"), name);
        names.push_back(name);
    }
    return names;
}

TEST(SerialQueue, AWorkerThreadExistsOnlyWhileJobsWaitOrRun) {
    // Linux keeps at most 15 characters of a thread's name, and this one has exactly 15; a longer
    // one would never match in full.
    const auto named = [] { return std::ranges::count(threadNames(), std::string("idle-queue-test")); };
    zent::SerialQueue queue(zent::SerialQueue::Options{.name = "idle-queue-test"});
    EXPECT_FALSE(queue.working());
    EXPECT_EQ(named(), 0);
    // The second round shows that a queue whose worker has ended starts another for new jobs.
    for (int round = 0; round < 2; ++round) {
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<int> ran{0};
        // Blocks the worker until the release below, so the checks in between see one job running
        // and one waiting.
        queue.post([&, released] { released.wait(); ++ran; });
        queue.post([&] { ++ran; });
        EXPECT_TRUE(queue.working());
        // The worker carries the queue's name while it works.
        EXPECT_TRUE(zent::testing::waitUntil([&] { return named() == 1; }, 20s));
        // Must come before waitIdle, which would otherwise wait on a job that cannot end.
        release.set_value();
        queue.waitIdle();
        EXPECT_EQ(ran.load(), 2);
        // Once the jobs are done, the thread ends: an idle queue costs none.
        EXPECT_TRUE(zent::testing::waitUntil([&] { return !queue.working() && named() == 0; }, 20s));
    }
}

TEST(SerialQueue, WorkerRunsAtTheGivenNiceness) {
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()));
    int worker = 0;
    zent::SerialQueue queue(zent::SerialQueue::Options{.niceness = 10});
    // On Linux niceness belongs to a thread, so the job must ask from inside the worker.
    queue.post([&] { worker = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::gettid())); });
    queue.waitIdle();
    // Niceness stops at 19: a test started at 0 expects 10, one started at 12 expects 19, not 22.
    EXPECT_EQ(worker, std::min(own + 10, 19));
}

TEST(SerialQueue, DestructionFinishesTheRunningJobAndDropsOrRunsTheRest) {
    struct Case {
        zent::SerialQueue::Pending pending;
        std::vector<std::string> ran;
    };
    const Case cases[] = {
        {zent::SerialQueue::Pending::drop, {"first"}},
        {zent::SerialQueue::Pending::finish, {"first", "second", "third"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> ran;  // written by the worker only, read after it ended
        std::promise<void> entered;
        std::promise<void> release;
        // Lives outside the queue's block because it must release the first job while the queue's
        // destructor is waiting for it.
        std::thread releaser;
        {
            zent::SerialQueue queue(zent::SerialQueue::Options{.atDestruction = c.pending});
            queue.post([&] {
                entered.set_value();
                release.get_future().wait();
                ran.push_back("first");
            });
            queue.post([&] { ran.push_back("second"); });
            queue.post([&] { ran.push_back("third"); });
            // Until the first job has begun it is merely pending too, and dropping could discard
            // it with the others.
            entered.get_future().wait();
            // The first job ends only once the destructor below has had ample time to decide
            // about the other two.
            releaser = std::thread([&] {
                std::this_thread::sleep_for(100ms);
                release.set_value();
            });
        }
        releaser.join();
        EXPECT_EQ(ran, c.ran);
    }
}

}  // namespace
