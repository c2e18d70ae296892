// The shared engines on drawn pictures: loading, the bound on the pool, idle release, OpenMP
// kept off extra threads, and the plug-in loaded only when an engine is.
#include "DrawnText.h"
#include "RecognitionLibraries.h"
#include "ZentOCR/EnginePool.h"
#include "ZentTesting/MappedLibraries.h"
#include "ZentTesting/WaitUntil.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <filesystem>
#include <fstream>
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
    std::unique_ptr<Engine> engine = makeEngine(EngineOptions{});
    ASSERT_TRUE(engine->ready());
    PixPtr image = testing::drawText(drawnLines);
    const std::size_t before = threadCount();
    for (int round = 0; round < 2; ++round) {
        std::optional<std::vector<TextLine>> read = engine->recognize(image.get(), std::nullopt);
        ASSERT_TRUE(read);
        std::vector<std::string> lines = testing::linesOf(read);
        // The Chinese model cuts a Chinese line into one-character words.
        ASSERT_EQ(lines.size(), 2u);
        lines[0].erase(std::remove(lines[0].begin(), lines[0].end(), ' '), lines[0].end());
        EXPECT_EQ(lines, drawnLines);
        // Each character is placed inside its line, and the line's first starts a word.
        for (const TextLine& line : *read) {
            ASSERT_FALSE(line.symbols.empty());
            EXPECT_TRUE(line.symbols.front().startsWord);
            EXPECT_GT(line.confidence, 50);
            for (const TextSymbol& symbol : line.symbols) {
                ASSERT_TRUE(symbol.box) << symbol.text;
                EXPECT_GE(symbol.box->left, line.box.left);
                EXPECT_LE(symbol.box->right, line.box.right);
            }
        }
    }
    // An OpenMP team, once started, stays for the life of the process.
    EXPECT_EQ(threadCount(), before);
}

// What a fresh process maps before and after its first recognition; each problem as a line.
std::string loadingProblems() {
    std::string problems;
    auto expectMapped = [&](bool expected, const char* when) {
        for (std::string_view name : testing::recognitionLibraries)
            if (zent::testing::mapsFile(::getpid(), name) != expected)
                problems += std::string(name) + (expected ? " not mapped " : " mapped ") + when + "\n";
    };
    expectMapped(false, "at start");
    PixPtr image = testing::drawText({"The quick brown fox"});
    EnginePool pool(EnginePool::Options{});
    expectMapped(false, "before the first recognition");
    if (testing::linesOf(pool.recognize(image.get())) != std::vector<std::string>{"The quick brown fox"}) problems += "misread\n";
    expectMapped(true, "after the first recognition");
    return problems;
}

TEST(Engine, ThePluginIsLoadedWithTheFirstRecognition) {
    // In a process of its own: another test of this program may have loaded the plug-in.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            const std::string problems = loadingProblems();
            std::fputs(problems.c_str(), stderr);
            std::_Exit(problems.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(Engine, WithoutLanguageDataOrPluginNothingIsRead) {
    const auto scratch = std::filesystem::temp_directory_path() / ("zent-ocr-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    const auto notAPlugin = scratch / "not-a-plugin.so";
    std::ofstream(notAPlugin) << "no ELF file";
    auto with = [](std::filesystem::path tessdata, std::filesystem::path plugin) {
        EngineOptions options;
        options.tessdata = std::move(tessdata);
        options.plugin = std::move(plugin);
        return options;
    };
    const EngineOptions cases[] = {
        with(scratch / "no-tessdata", {}),
        with({}, scratch / "missing.so"),
        with({}, notAPlugin),
        with({}, "/"),
    };
    PixPtr image = testing::drawText({"text"});
    for (const EngineOptions& options : cases) {
        const std::string name = (options.tessdata / options.plugin).string();
        std::unique_ptr<Engine> engine = makeEngine(options);
        EXPECT_FALSE(engine->ready()) << name;
        EXPECT_FALSE(engine->recognize(image.get(), std::nullopt)) << name;

        EnginePool pool(EnginePool::Options{.engine = options});
        EXPECT_FALSE(pool.recognize(image.get())) << name;
        EXPECT_EQ(pool.loadedEngines(), 0u) << name;
    }
    std::filesystem::remove_all(scratch);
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
            std::optional<std::vector<TextLine>> read = pool.recognize(image.get());
            EXPECT_TRUE(read);
            return testing::linesOf(read);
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
    EXPECT_TRUE(pool.recognize(image.get()));
    EXPECT_TRUE(pool.sweeping());
    EXPECT_TRUE(zent::testing::waitUntil(allLetGo, 20s));
    EXPECT_EQ(pool.loadedEngines(), 0u);
    EXPECT_FALSE(pool.sweeping());
}

}  // namespace
}  // namespace zent::ocr
