// Recognition on a machine whose every core is busy. Tesseract's OpenMP teams spin while they
// wait for each other; were they let loose, a read that takes a fraction of a second alone
// would take minutes here.
#include "DrawnText.h"
#include "ZentOCR/Engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

namespace zent::ocr {
namespace {

using namespace std::chrono_literals;

TEST(EngineUnderLoad, RecognitionStaysFastWhenEveryCoreIsBusy) {
    std::unique_ptr<Engine> engine = makeEngine(EngineOptions{});
    ASSERT_TRUE(engine->ready());
    PixPtr image = testing::drawText({"今天天气很好,我们去公园散步。", "The quick brown fox jumps over 13 lazy dogs."});
    auto read = [&] {
        return testing::linesOf(engine->recognize(image.get(), std::nullopt));
    };
    ASSERT_EQ(read().size(), 2u);  // the first read also warms the engine up
    const auto start = std::chrono::steady_clock::now();
    ASSERT_EQ(read().size(), 2u);
    const auto alone = std::chrono::steady_clock::now() - start;

    std::atomic<bool> stop{false};
    std::vector<std::thread> spinners;
    const unsigned cores = std::max(2u, std::thread::hardware_concurrency());
    for (unsigned i = 0; i < cores; ++i)
        spinners.emplace_back([&] {
            unsigned long spins = 0;
            while (!stop.load(std::memory_order_relaxed)) ++spins;
            (void)spins;
        });
    // A fresh thread, as each request of a backend gets one.
    auto loaded = std::async(std::launch::async, read);
    // Sharing the cores with as many spinners makes a single-threaded read a few times slower.
    const auto bound = 10 * alone + 3s;
    const bool inTime = loaded.wait_for(bound) == std::future_status::ready;
    stop = true;
    for (std::thread& spinner : spinners) spinner.join();
    EXPECT_TRUE(inTime) << "alone " << std::chrono::duration_cast<std::chrono::milliseconds>(alone).count() << " ms";
    EXPECT_EQ(loaded.get().size(), 2u);
}

}  // namespace
}  // namespace zent::ocr
