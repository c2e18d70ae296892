// The backend waits ten seconds for the shell's AI configuration; these tests wait it out.
#include "screenshot/Shared/ShotTypes.h"
#include "TestSupport.h"

#include "ShellTestHost/FakeShell.h"

#include <gtest/gtest.h>

namespace screenshot {
namespace {

using namespace std::chrono_literals;
using zent::JSONValue;
using zent::shell::FakeShell;

// Runs the backend against a shell whose configuration script returns no value, so the call stays
// unanswered. A status request and a translation must then both settle on the no-provider result
// instead of an error, and the elapsed time must show one full wait.
TEST(ScreenshotBackendSlow, AShellThatNeverAnswersTheConfigurationMeansNoProvider) {
    testing::TempFolder folder;
    FakeShell::Options options;
    options.executable = std::filesystem::path(ZENT_BIN_DIR) / "zent-mod-screenshot";
    options.dataDir = folder.path();
    options.scripts["host.ai.config"] = [](const JSONValue&) -> std::optional<JSONValue> { return std::nullopt; };
    FakeShell shell(std::move(options));

    auto started = std::chrono::steady_clock::now();
    // Both requests are started before either is awaited, so their waits overlap. One after the
    // other they would take about twenty seconds and exceed the 15 s bound below.
    std::uint64_t status = shell.backend().startRequest("translate.aiStatus", JSONValue());
    std::uint64_t translation = shell.backend().startRequest("translate.text", JSONValue::object({{"text", "hi"}, {"target", "en"}}));
    EXPECT_EQ(zent::decode<AIStatus>(shell.backend().awaitAnswer(status, "translate.aiStatus", 30)), (AIStatus{false, "", ""}));
    EXPECT_EQ(zent::decode<TranslateResult>(shell.backend().awaitAnswer(translation, "translate.text", 30)),
              (TranslateResult{"", "en", false, "还没配置 AI 模型:请到 设置 → AI 模型 添加 Provider"}));
    auto waited = std::chrono::steady_clock::now() - started;
    // The lower bound leaves half a second of tolerance and catches a backend that gives up at
    // once.
    EXPECT_GE(waited, 9500ms);
    EXPECT_LT(waited, 15s);
}

}  // namespace
}  // namespace screenshot
