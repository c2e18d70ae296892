// Background passes: one named timer thread for all of them, and a pass started later that
// falls due sooner than the timer's deadline is not kept waiting for it.
#include "ZentModuleRuntime/PeriodicTask.h"

#include "ZentTesting/WaitUntil.h"

#include <gtest/gtest.h>

#include <pthread.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;

// What the passes saw, shared with them: they outlive the test, as passes run for the
// process's life.
struct Sightings {
    std::mutex mutex;
    std::condition_variable changed;
    std::multiset<std::string> passes;
    std::set<std::thread::id> threads;
    std::set<std::string> threadNames;

    void note(const std::string& pass) {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        std::lock_guard guard(mutex);
        passes.insert(pass);
        threads.insert(std::this_thread::get_id());
        threadNames.insert(name);
        changed.notify_all();
    }

    bool waitFor(const std::string& pass, std::size_t runs) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 10s, [&] { return passes.count(pass) >= runs; });
    }
};

// Runs `runs` times in quick succession, then falls quiet for good.
std::function<std::chrono::milliseconds()> pass(std::shared_ptr<Sightings> seen, std::string name, std::size_t runs) {
    return [seen, name, runs, done = std::size_t(0)]() mutable {
        seen->note(name);
        return ++done < runs ? std::chrono::milliseconds(1) : std::chrono::milliseconds(24h);
    };
}

TEST(PeriodicTask, EveryPassRunsAgainOnOneNamedThreadOfItsOwn) {
    auto seen = std::make_shared<Sightings>();
    zent::startPeriodicPaced(pass(seen, "icon", 3), 0ms);
    zent::startPeriodicPaced(pass(seen, "scan", 3), 0ms);
    ASSERT_TRUE(seen->waitFor("icon", 3));
    ASSERT_TRUE(seen->waitFor("scan", 3));
    std::lock_guard guard(seen->mutex);
    EXPECT_EQ(seen->threads.size(), 1u);
    EXPECT_FALSE(seen->threads.contains(std::this_thread::get_id()));
    EXPECT_EQ(seen->threadNames, std::set<std::string>{"periodic"});
}

// Whether the timer thread is blocked in the kernel, as it is while it waits for its deadline.
bool timerThreadSleeps() {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        if (name != "periodic") continue;
        std::string stat;
        std::getline(std::ifstream(task.path() / "stat"), stat);
        return stat.size() > stat.rfind(')') + 2 && stat[stat.rfind(')') + 2] == 'S';
    }
    return false;
}

TEST(PeriodicTask, APassDueSoonerThanTheTimerWakesIt) {
    auto seen = std::make_shared<Sightings>();
    zent::startPeriodicPaced(pass(seen, "far", 1), 24h);
    zent::startPeriodicPaced(pass(seen, "now", 1), 0ms);
    ASSERT_TRUE(seen->waitFor("now", 1));
    // The timer thread then goes to sleep towards a deadline a day away.
    ASSERT_TRUE(zent::testing::waitUntil(timerThreadSleeps));
    zent::startPeriodic([seen] { seen->note("soon"); }, 24h);
    EXPECT_TRUE(seen->waitFor("soon", 1));
    std::lock_guard guard(seen->mutex);
    EXPECT_EQ(seen->passes.count("far"), 0u);
}

}  // namespace
