// SIGTERM, SIGHUP and SIGINT end the shell's loop in one step after its flush, whatever its
// windows say and however busy its window thread is.
#include "WaitUntil.h"

#include "ShellCore/BackendProcess.h"
#include "ZentTesting/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>

namespace zent::shell {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

class QuitOnSignalTest : public ::testing::Test {
protected:
    std::unique_ptr<BackendProcess> start(const std::string& mode) {
        auto probe = std::make_unique<BackendProcess>(
            BackendProcess::Options{fs::path(ZENT_BIN_DIR) / "zent-quit-probe", {mode, folder.path().string()}, {}},
            nullptr);
        // A signal sent before the handlers are installed would simply kill the probe, so the
        // tests wait for this word. It is an EXPECT because an ASSERT cannot be used in a function
        // that returns a value.
        EXPECT_TRUE(probe->waitForStderr("ready", 10s)) << probe->stderrText();
        return probe;
    }
    testing::TempFolder folder{"zent-quit"};
};

TEST_F(QuitOnSignalTest, EachSignalQuitsInOneStepAfterTheFlushThoughAWindowRefusesToClose) {
    for (int signalNumber : {SIGTERM, SIGHUP, SIGINT}) {
        // The folder is shared by all three rounds, so a file left by the previous signal would
        // let the next one pass without a flush.
        fs::remove(folder / "flushed");
        auto probe = start("refusing");
        probe->signal(signalNumber);
        EXPECT_EQ(probe->waitExit(5s), std::optional<int>(0)) << strsignal(signalNumber) << "\n" << probe->stderrText();
        EXPECT_TRUE(folder.has("flushed")) << strsignal(signalNumber);
    }
}

TEST_F(QuitOnSignalTest, ABusyWindowThreadDoesNotKeepTheProcessFromEnding) {
    auto probe = start("busy");
    probe->signal(SIGTERM);
    // The probe gives its window thread 500 ms to take the quit. After that the last resort runs
    // and the exit code names the signal: 128 + 15 = 143 for SIGTERM.
    EXPECT_EQ(probe->waitExit(5s), std::optional<int>(128 + SIGTERM)) << probe->stderrText();
    EXPECT_TRUE(folder.has("last-resort"));
    EXPECT_NE(probe->stderrText().find("did not take the quit"), std::string::npos) << probe->stderrText();
}

TEST_F(QuitOnSignalTest, AQuitThatNeverEndsIsEndedAllTheSame) {
    auto probe = start("stuck");
    probe->signal(SIGHUP);
    // Here the quit is taken but aboutToQuit blocks, so the limit of 1000 ms for finishing it ends
    // the process with 128 + 1 = 129.
    EXPECT_EQ(probe->waitExit(5s), std::optional<int>(128 + SIGHUP)) << probe->stderrText();
    EXPECT_FALSE(folder.has("last-resort"));  // the window thread took the quit
    EXPECT_NE(probe->stderrText().find("the quit did not end"), std::string::npos) << probe->stderrText();
}

}  // namespace
}  // namespace zent::shell
