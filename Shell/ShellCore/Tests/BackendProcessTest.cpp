// Reading a backend's output: a caller waiting for its answer reads it itself, and everything
// else the backend writes meanwhile (its calls, others' answers, its end) still gets where it
// belongs. Small shell scripts play backends that write exactly the bytes a case needs.
#include "ShellCore/BackendProcess.h"
#include "ShellCore/OwnVariables.h"
#include "ShellTestHost/FakeShell.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <future>
#include <thread>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

BackendProcess::Options script(const std::string& text) {
    return BackendProcess::Options{"/bin/sh", {"-c", text}, {}};
}

// Each request is answered right behind a notification and a call of the backend's own, all
// three in one write, so that a waiting caller meets them in the chunk it reads.
TEST(BackendProcess, CallsAWaitingCallerMeetsRunOffItsThreadBeforeTheAnswersBehindThem) {
    const char* backend = R"(i=1
while read line; do
  printf '{"jsonrpc":"2.0","method":"host.note","params":%d}\n{"jsonrpc":"2.0","id":"h%d","method":"host.ask"}\n{"jsonrpc":"2.0","id":%d,"result":%d}\n' $i $i $i $i
  i=$((i+1))
done)";
    std::mutex mutex;
    std::vector<std::int64_t> noted;
    std::atomic<int> onCallerThread{0};
    std::thread::id caller = std::this_thread::get_id();
    BackendProcess process(script(backend), [&](const Frame& frame) {
        if (std::this_thread::get_id() == caller) ++onCallerThread;
        if (frame.method == "host.note") {
            std::lock_guard guard(mutex);
            noted.push_back(frame.params ? frame.params->intValue().value_or(-1) : -1);
        }
    });
    for (int i = 1; i <= 300; ++i) {
        ASSERT_EQ(process.request("mod.echo", JSONValue(i), 5.0), JSONValue(i));
        std::lock_guard guard(mutex);
        // The answer came behind the notification: it was handled first.
        ASSERT_EQ(noted.size(), static_cast<std::size_t>(i));
        ASSERT_EQ(noted.back(), i);
    }
    EXPECT_EQ(onCallerThread, 0);
}

TEST(BackendProcess, AWaitingCallerLearnsOfSplitAnswersTimeOutsAndTheEnd) {
    struct Case {
        const char* name;
        const char* backend;
        std::optional<JSONValue> result;
        int code;
    };
    const Case cases[] = {
        {"split answer", R"(read line; printf '{"jsonrpc":"2.0","id":1,'; sleep 0.2; printf '"result":7}\n'; exec sleep 5)", JSONValue(7), 0},
        {"no answer", "read line; exec sleep 5", std::nullopt, RPC::timeout},
        {"ends", "read line; exit 0", std::nullopt, RPC::disconnected},
        {"garbage, then the answer", R"(read line; printf 'x{\n{"jsonrpc":"2.0","id":1,"result":3}\n'; exec sleep 5)", JSONValue(3), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BackendProcess process(script(c.backend), nullptr);
        try {
            JSONValue result = process.request("mod.x", JSONValue(), 0.6);
            ASSERT_TRUE(c.result.has_value());
            EXPECT_EQ(result, *c.result);
        } catch (const RPCError& e) {
            EXPECT_FALSE(c.result.has_value()) << e.what();
            EXPECT_EQ(e.code, c.code);
        }
    }
}

TEST(BackendProcess, FinishingRepliesWakesACallerThatReadsItsOwnAnswer) {
    BackendProcess process(script("read line; exec sleep 30"), nullptr);
    auto waiting = std::async(std::launch::async, [&]() -> std::int64_t {
        try {
            process.request("mod.x", JSONValue(), 60.0);
            return 0;
        } catch (const RPCError& e) {
            return e.code;
        }
    });
    std::this_thread::sleep_for(100ms);  // the caller now polls the backend's output itself
    process.finishReplies();
    ASSERT_EQ(waiting.wait_for(10s), std::future_status::ready);
    EXPECT_EQ(waiting.get(), RPC::disconnected);
}

// Several callers at once: one reads while the others wait, and the turn to read passes on.
TEST(BackendProcess, ManyCallersAtOnceEachGetTheirOwnAnswer) {
    FakeShell::Options options;
    options.executable = fs::path(ZENT_BIN_DIR) / "zent-test-backend";
    options.dataDir = fs::temp_directory_path() / ("zent-backend-process-" + std::to_string(::getpid()));
    FakeShell shell(options);
    std::vector<std::future<int>> callers;
    for (int t = 0; t < 8; ++t)
        callers.push_back(std::async(std::launch::async, [&, t] {
            int wrong = 0;
            for (int i = 0; i < 300; ++i) {
                JSONValue sent = JSONValue::object({{"t", t}, {"i", i}});
                if (shell.request("test.echo", sent, 10.0) != sent) ++wrong;
            }
            return wrong;
        }));
    for (auto& caller : callers) EXPECT_EQ(caller.get(), 0);
    fs::remove_all(options.dataDir);
}

}  // namespace
}  // namespace zent::shell

namespace zent::shell {
namespace {

// A variable the shell set for itself alone never reaches a backend; the rest of its environment
// and the backend's own settings do.
TEST(BackendProcess, TheShellsOwnVariablesStayOutOfItsBackends) {
    ::setenv("ZENT_SHELL_ALONE", "1", 1);
    ::setenv("ZENT_SHELL_SHARED", "2", 1);
    keepFromChildren("ZENT_SHELL_ALONE");
    BackendProcess process({"/bin/sh",
                            {"-c", R"(printf '%s %s %s\n' "${ZENT_SHELL_ALONE-unset}" "$ZENT_SHELL_SHARED" "$ZENT_OWN" >&2)"},
                            {{"ZENT_OWN", "3"}}},
                           [](const Frame&) {});
    EXPECT_EQ(process.waitExit(std::chrono::seconds(20)), 0);
    EXPECT_EQ(process.stderrText(), "unset 2 3\n");
    ::unsetenv("ZENT_SHELL_ALONE");
    ::unsetenv("ZENT_SHELL_SHARED");
}

}  // namespace
}  // namespace zent::shell
