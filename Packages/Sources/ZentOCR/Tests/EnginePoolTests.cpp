// The shared engines on drawn pictures: loading, the bound on the pool, idle release, and
// OpenMP kept off extra threads.
#include "DrawnText.h"
#include "ZentOCR/EnginePool.h"
#include "ZentTesting/WaitUntil.h"

#include <gtest/gtest.h>
#include <leptonica/allheaders.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

namespace zent::ocr {
namespace {

using namespace std::chrono_literals;

const std::vector<std::string> drawnLines = {"今天天气很好,我们去公园散步。", "The quick brown fox jumps over 13 lazy dogs."};

std::size_t threadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& task : std::filesystem::directory_iterator("/proc/self/task")) ++count;
    return count;
}

TEST(Engine, ReadsTheDrawnLinesOnTheCallingThreadAlone) {
    Engine engine(EngineOptions{});
    ASSERT_TRUE(engine.ready());
    PixPtr image = testing::drawText(drawnLines);
    const std::size_t before = threadCount();
    for (int round = 0; round < 2; ++round) {
        std::vector<std::string> lines;
        ASSERT_TRUE(engine.recognize(image.get(), [&](tesseract::ResultIterator& it) { lines = testing::linesOf(it); }));
        // The Chinese model cuts a Chinese line into one-character words.
        ASSERT_EQ(lines.size(), 2u);
        lines[0].erase(std::remove(lines[0].begin(), lines[0].end(), ' '), lines[0].end());
        EXPECT_EQ(lines, drawnLines);
    }
    // An OpenMP team, once started, stays for the life of the process.
    EXPECT_EQ(threadCount(), before);
}

TEST(Engine, WithoutLanguageDataNothingIsRead) {
    const auto missing = std::filesystem::temp_directory_path() / "zent-ocr-no-tessdata";
    Engine engine(EngineOptions{.tessdata = missing});
    EXPECT_FALSE(engine.ready());
    PixPtr image = testing::drawText({"text"});
    bool visited = false;
    EXPECT_FALSE(engine.recognize(image.get(), [&](tesseract::ResultIterator&) { visited = true; }));
    EXPECT_FALSE(visited);

    EnginePool pool(EnginePool::Options{.engine = {.tessdata = missing}});
    EXPECT_FALSE(pool.recognize(image.get(), [&](tesseract::ResultIterator&) { visited = true; }));
    EXPECT_FALSE(visited);
    EXPECT_EQ(pool.loadedEngines(), 0u);
}

TEST(EnginePool, RequestsBeyondThePoolWaitForAnEngineAndIdleEnginesAreLetGo) {
    const std::size_t before = threadCount();
    EnginePool pool(EnginePool::Options{.engine = {}, .engines = 1, .keepEngine = 300ms});
    PixPtr image = testing::drawText(drawnLines);
    // A pool nobody used yet costs no thread.
    EXPECT_EQ(threadCount(), before);
    EXPECT_FALSE(pool.sweeping());

    std::atomic<bool> done{false};
    std::atomic<std::size_t> most{0};
    std::thread watcher([&] {
        while (!done) {
            most = std::max(most.load(), pool.loadedEngines());
            std::this_thread::sleep_for(5ms);
        }
    });
    std::vector<std::future<std::vector<std::string>>> running;
    for (int i = 0; i < 3; ++i) {
        running.push_back(std::async(std::launch::async, [&] {
            std::vector<std::string> lines;
            EXPECT_TRUE(pool.recognize(image.get(), [&](tesseract::ResultIterator& it) { lines = testing::linesOf(it); }));
            return lines;
        }));
    }
    for (auto& r : running) EXPECT_EQ(r.get().size(), 2u);
    done = true;
    watcher.join();
    EXPECT_EQ(most.load(), 1u);

    const auto allLetGo = [&] { return pool.loadedEngines() == 0 && !pool.sweeping(); };
    EXPECT_TRUE(zent::testing::waitUntil(allLetGo, 20s));
    EXPECT_EQ(pool.loadedEngines(), 0u);
    // Once every engine is let go, nothing of the pool stays awake.
    EXPECT_FALSE(pool.sweeping());

    // Used again, it loads and lets go the same way.
    EXPECT_TRUE(pool.recognize(image.get(), [](tesseract::ResultIterator&) {}));
    EXPECT_TRUE(pool.sweeping());
    EXPECT_TRUE(zent::testing::waitUntil(allLetGo, 20s));
    EXPECT_EQ(pool.loadedEngines(), 0u);
    EXPECT_FALSE(pool.sweeping());
}

TEST(EnginePool, AnErrorInTheVisitorGivesTheEngineBack) {
    EnginePool pool(EnginePool::Options{.engine = {}, .engines = 1});
    PixPtr image = testing::drawText({"The quick brown fox"});
    EXPECT_THROW(pool.recognize(image.get(), [](tesseract::ResultIterator&) { throw std::runtime_error("visitor"); }),
                 std::runtime_error);
    // With the only engine lost this would wait for ever.
    auto again = std::async(std::launch::async, [&] { return pool.recognize(image.get(), [](tesseract::ResultIterator&) {}); });
    ASSERT_EQ(again.wait_for(60s), std::future_status::ready);
    EXPECT_TRUE(again.get());
    EXPECT_EQ(pool.loadedEngines(), 1u);
}

}  // namespace
}  // namespace zent::ocr
