// One shell per settings folder: the first start holds the lock, later starts hand their request
// to it, and a shell whose GUI is busy is waited for, never started twice.
#include "SingleInstance.h"

#include "ZentKit/Tests/TestApp.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <future>

#include <unistd.h>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        zent::test::app();
        dir = fs::temp_directory_path() / ("zent-single-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "runtime");
        ::setenv("XDG_RUNTIME_DIR", (dir / "runtime").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir); }

    // A later start, from another thread: this one runs the first shell's event loop meanwhile.
    std::optional<int> laterStart(SingleInstance::Request request, std::chrono::milliseconds wait = 5s) {
        auto started = std::async(std::launch::async, [this, request, wait] {
            SingleInstance later(dir / "config");
            return later.claimOrHandOver(request, wait);
        });
        EXPECT_TRUE(zent::test::waitUntil([&] { return started.wait_for(0ms) == std::future_status::ready; }, 10000));
        return started.get();
    }

    fs::path dir;
};

TEST_F(SingleInstanceTest, ALaterStartRaisesTheFirstOrRunsItsActionAndOtherSettingsRunApart) {
    SingleInstance first(dir / "config");
    EXPECT_NE(first.socketPath(), SingleInstance(dir / "other-config").socketPath());
    // A socket file left by a shell that died is no reason to give up.
    { std::ofstream stale(first.socketPath().toStdString()); }
    ASSERT_EQ(first.claimOrHandOver({}), std::nullopt);
    int raised = 0;
    std::vector<std::string> ran;
    ASSERT_TRUE(first.listen({[&] { ++raised; },
                              [&](const std::string& module, const std::string& action) -> std::optional<std::string> {
                                  if (module != "clipboard") return "no action \"" + module + "/" + action + "\" here";
                                  ran.push_back(action);
                                  return std::nullopt;
                              }}));

    EXPECT_EQ(laterStart({}), 0);
    EXPECT_EQ(raised, 1);
    EXPECT_EQ(laterStart({"clipboard/toggleHistory"}), 0);
    EXPECT_EQ(ran, std::vector<std::string>{"toggleHistory"});
    EXPECT_EQ(laterStart({"calendar/nothing"}), 2) << "refused: an error, not a second shell";
    EXPECT_EQ(raised, 1);

    // Other settings: a shell of its own.
    SingleInstance other(dir / "other-config");
    EXPECT_EQ(other.claimOrHandOver({}), std::nullopt);
}

TEST_F(SingleInstanceTest, ABusyShellIsWaitedForAndNeverStartedTwice) {
    SingleInstance first(dir / "config");
    ASSERT_EQ(first.claimOrHandOver({}), std::nullopt);
    // The first shell holds the lock but its GUI has not made the socket yet, then makes it and
    // is busy: this thread runs no event loop, so nothing is answered.
    SingleInstance later(dir / "config");
    auto begun = std::chrono::steady_clock::now();
    EXPECT_EQ(later.claimOrHandOver({}, 300ms), 1);
    ASSERT_TRUE(first.listen({[] {}, {}}));
    EXPECT_EQ(later.claimOrHandOver({"clipboard/toggleHistory"}, 300ms), 1);
    EXPECT_LT(std::chrono::steady_clock::now() - begun, 3s) << "each waits only its time";
}

TEST_F(SingleInstanceTest, TheLockGoesWithTheShell) {
    {
        SingleInstance first(dir / "config");
        ASSERT_EQ(first.claimOrHandOver({}), std::nullopt);
        EXPECT_EQ(SingleInstance(dir / "config").claimOrHandOver({}, 100ms), 1);
    }
    SingleInstance next(dir / "config");
    EXPECT_EQ(next.claimOrHandOver({}, 100ms), std::nullopt);
}

TEST_F(SingleInstanceTest, ALockPathThatIsALinkIsNotFollowed) {
    SingleInstance first(dir / "config");
    fs::path target = dir / "elsewhere.txt";
    {
        std::ofstream keep(target);
        keep << "keep";
    }
    fs::create_symlink(target, first.lockPath());
    EXPECT_EQ(first.claimOrHandOver({}), std::nullopt) << "the shell runs, without the lock";
    std::ifstream in(target);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "keep");
}

}  // namespace
}  // namespace zent::shell
