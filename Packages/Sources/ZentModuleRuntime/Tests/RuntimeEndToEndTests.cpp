// The runtime driven as the shell drives it: the real test backend behind pipes.
#include "BackendTestOptions.h"
#include "ZentTesting/HostileLines.h"
#include "ZentTesting/TempFolder.h"
#include "ZentModuleRuntime/ModuleRuntime.h"
#include "ZentTesting/WaitUntil.h"
#include "ZentProto/MemoryRelease.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

using namespace std::chrono_literals;
using zent::Frame;
using zent::JSONValue;
using zent::RPCError;
using zent::shell::FakeShell;

extern char** environ;

namespace {

std::vector<std::string> threadNames(pid_t pid) {
    std::vector<std::string> names;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        names.push_back(name);
    }
    return names;
}

[[maybe_unused]] long residentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

[[maybe_unused]] long minorFaultsOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    for (int i = 3; i <= 10; ++i) fields >> field;  // the tenth field is minflt
    return std::stol(field);
}

// Waits until the process's resident memory is at most `kib`; false when the deadline passes.
[[maybe_unused]] bool residentFallsTo(pid_t pid, long kib, std::chrono::seconds deadline) {
    return zent::testing::waitUntil([&] { return residentKiB(pid) <= kib; }, deadline);
}

bool mapsLibrary(pid_t pid, std::string_view name) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    for (std::string line; std::getline(maps, line);)
        if (line.find(name) != std::string::npos) return true;
    return false;
}

}  // namespace

TEST(RuntimeEndToEnd, HelloIsTheFirstFrame) {
    FakeShell::Options o = testBackendOptions();
    o.answerHello = false;
    FakeShell shell(o);
    ASSERT_TRUE(shell.waitForCalls("host.hello", 1, 5s));
    Frame hello = shell.calls().front();
    EXPECT_EQ(hello.id, 0u);
    EXPECT_EQ(*hello.params, JSONValue::object({{"module", "testmod"}, {"version", "1.0.1"}, {"proto", 1}}));
}

// The Unicode library costs every backend resident memory; ASCII traffic must not map it.
TEST(RuntimeEndToEnd, UnicodeLibraryIsMappedOnlyOnceTextNeedsIt) {
    FakeShell shell(testBackendOptions());
    const pid_t pid = shell.backend().pid();
    EXPECT_EQ(shell.request("test.echo", JSONValue::object({{"plain", "ascii"}})), JSONValue::object({{"plain", "ascii"}}));
    EXPECT_FALSE(mapsLibrary(pid, "libicuuc"));
    // A decomposed key ("e" and a combining acute) comes back composed.
    JSONValue answer = shell.request("test.echo", JSONValue::object({{"caf\u0065\u0301", 1}}));
    EXPECT_EQ(answer, JSONValue::object({{"caf\u00e9", 1}}));
    EXPECT_TRUE(mapsLibrary(pid, "libicuuc"));
}

TEST(RuntimeEndToEnd, RequestsBeforeSetupAreAnsweredAfterIt) {
    FakeShell shell(testBackendOptions({{"ZENT_TEST_SETUP_DELAY_MS", "300"}}));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(shell.request("test.add", JSONValue::object({{"a", 2}, {"b", 3}})), JSONValue::object({{"sum", 5}}));
    EXPECT_GE(std::chrono::steady_clock::now() - start, 250ms);
    EXPECT_EQ(shell.request("test.settings"), testBackendOptions().settings);
    EXPECT_EQ(shell.request("test.dataDir"), JSONValue("/tmp/zent-test-data"));
}

TEST(RuntimeEndToEnd, SlowRequestDoesNotHoldUpAFastOne) {
    FakeShell shell(testBackendOptions());
    auto& backend = shell.backend();
    auto slow = backend.startRequest("test.sleep", JSONValue::object({{"ms", 800}}));
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(backend.request("test.echo", JSONValue("fast")), JSONValue("fast"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 600ms);
    EXPECT_EQ(backend.awaitAnswer(slow, "test.sleep"), JSONValue("slept"));
}

// Requests that arrive in one read are answered together, yet a slow one among them holds
// back neither what was written before it nor the requests after it.
TEST(RuntimeEndToEnd, ASlowRequestInABurstHoldsBackNothing) {
    FakeShell shell(testBackendOptions());
    auto& backend = shell.backend();
    EXPECT_EQ(backend.request("test.echo", JSONValue(0)), JSONValue(0));
    std::string burst;
    for (int i = 1; i <= 3; ++i)
        burst += Frame::request(900 + i, "test.emit", JSONValue::object({{"event", "burst"}, {"payload", i}})).encodedLine() + "\n";
    burst += Frame::request(950, "test.sleep", JSONValue::object({{"ms", 3000}})).encodedLine();
    ASSERT_TRUE(backend.sendLine(burst));
    // Well before the sleep ends.
    EXPECT_TRUE(shell.waitForEmits("burst", 3, 2500ms));
    EXPECT_EQ(shell.emits("burst"), (std::vector<JSONValue>{JSONValue(1), JSONValue(2), JSONValue(3)}));
    EXPECT_EQ(backend.request("test.echo", JSONValue(4)), JSONValue(4));
}

TEST(RuntimeEndToEnd, CallsOnTheShell) {
    FakeShell shell(testBackendOptions());
    shell.script("host.answer", [](const JSONValue& p) { return std::optional<JSONValue>(p); });
    shell.script("host.refuse", [](const JSONValue&) -> std::optional<JSONValue> { throw RPCError(-32001, "不行"); });
    shell.script("host.silent", [](const JSONValue&) { return std::optional<JSONValue>(); });

    EXPECT_EQ(shell.request("test.callHost", JSONValue::object({{"method", "host.answer"}, {"params", 5}})),
              JSONValue::object({{"result", 5}}));
    EXPECT_EQ(shell.request("test.callHost", JSONValue::object({{"method", "host.refuse"}})),
              JSONValue::object({{"error", JSONValue::object({{"code", -32001}, {"message", "不行"}})}}));
    EXPECT_EQ(shell.request("test.callHost", JSONValue::object({{"method", "host.silent"}, {"timeout", 0.3}})),
              JSONValue::object({{"error", JSONValue::object({{"code", -32003}, {"message", "host.silent 调用超时"}})}}));
    // Answer the timed-out call late: the backend ignores it and keeps serving.
    auto silent = shell.calls("host.silent");
    ASSERT_EQ(silent.size(), 1u);
    shell.backend().send(Frame::ok(*silent[0].id, JSONValue("late")));
    EXPECT_EQ(shell.request("test.echo", JSONValue(1)), JSONValue(1));

    EXPECT_EQ(shell.request("test.service", JSONValue::object({{"target", "note"}, {"method", "note.x"}}))
                  .get({"error", "code"})
                  ->intValue(),
              -32004);
    shell.request("test.notify", JSONValue::object({{"title", "t"}, {"body", "b"}}));
    ASSERT_EQ(shell.calls("host.notify").size(), 1u);
    EXPECT_EQ(*shell.calls("host.notify")[0].params, JSONValue::object({{"title", "t"}, {"body", "b"}}));
    shell.request("test.emit", JSONValue::object({{"event", "changed"}, {"payload", nullptr}}));
    EXPECT_TRUE(shell.waitForEmits("changed", 1, 2s));
    shell.request("test.tray", JSONValue::object({{"mode", "m"}, {"text", "12:00"}}));
    ASSERT_TRUE(shell.waitForCalls("host.tray.push", 1, 2s));
    EXPECT_EQ(*shell.calls("host.tray.push")[0].params, JSONValue::object({{"mode", "m"}, {"text", "12:00"}}));
}

// More requests than the backend holds, each waiting for the shell's answer to a call of its
// own: the excess is refused as busy at once, and every other request gets its answer from the
// shell in time, none a time-out.
TEST(RuntimeEndToEnd, AFloodOfRequestsThatCallTheShellNeitherStallsNorTimesOut) {
    FakeShell shell(testBackendOptions());
    shell.script("host.answer", [](const JSONValue& p) { return std::optional<JSONValue>(p); });
    auto& backend = shell.backend();
    EXPECT_EQ(backend.request("test.echo", JSONValue("set up")), JSONValue("set up"));
    constexpr int flood = 4000;
    std::mutex mutex;
    std::condition_variable changed;
    int answered = 0, busy = 0, timedOut = 0, other = 0;
    for (int i = 0; i < flood; ++i) {
        backend.request("test.callHost", JSONValue::object({{"method", "host.answer"}, {"params", i}, {"timeout", 5.0}}), 30.0,
                        [&, i](JSONValue result, std::optional<RPCError> error) {
                            std::lock_guard guard(mutex);
                            if (error && error->code == zent::RPC::busy)
                                ++busy;
                            else if (const JSONValue* code = result.get({"error", "code"}); code && code->intValue() == -32003)
                                ++timedOut;
                            else if (error || result != JSONValue::object({{"result", i}}))
                                ++other;
                            ++answered;
                            changed.notify_all();
                        });
    }
    std::unique_lock lock(mutex);
    EXPECT_TRUE(changed.wait_for(lock, 30s, [&] { return answered == flood; }));
    EXPECT_EQ(timedOut, 0);
    EXPECT_EQ(other, 0);
    EXPECT_LE(busy, flood - 2 * 1024) << "only what the pool and the backlog cannot hold is refused";
    lock.unlock();
    EXPECT_EQ(backend.request("test.echo", JSONValue("after")), JSONValue("after"));
}

TEST(RuntimeEndToEnd, ErrorsAndTheLogLine) {
    FakeShell shell(testBackendOptions());
    try {
        shell.request("test.nan");
        ADD_FAILURE() << "answered";
    } catch (const RPCError& error) {
        EXPECT_EQ(error.code, -32603) << "an unencodable result must not leave us waiting";
    }
    try {
        shell.request("no.such");
        ADD_FAILURE() << "answered";
    } catch (const RPCError& error) {
        EXPECT_EQ(error.code, -32601);
        EXPECT_EQ(error.message, "未知方法 no.such");
    }
    shell.request("test.log", JSONValue::object({{"message", "ready now"}}));
    EXPECT_TRUE(shell.backend().waitForStderr("[testmod] ready now\n", 2s));
}

TEST(RuntimeEndToEnd, GarbageLineCostsOnlyThatLine) {
    FakeShell shell(testBackendOptions());
    EXPECT_EQ(shell.request("test.echo", JSONValue(0)), JSONValue(0));
    shell.backend().sendLine("this is not json");
    shell.backend().sendLine(std::string(100000, '['));
    EXPECT_EQ(shell.request("test.echo", JSONValue(1)), JSONValue(1));
    // Stderr is a pipe of its own: its lines may reach us after the answer.
    EXPECT_TRUE(shell.backend().waitForStderr("丢弃无法解析的帧\n丢弃无法解析的帧\n", 5s));
    std::string err = shell.backend().stderrText();
    std::size_t count = 0;
    for (std::size_t at = err.find("丢弃无法解析的帧\n"); at != std::string::npos; at = err.find("丢弃无法解析的帧\n", at + 1)) ++count;
    EXPECT_EQ(count, 2u);
}

TEST(RuntimeEndToEnd, NoLineEndsTheBackend) {
    FakeShell shell(testBackendOptions());
    for (const std::string& line : zent::testing::hostileLines()) shell.backend().sendLine(line);
    shell.backend().sendLine(std::string(zent::testing::oversizedLineBytes, 'x'));
    EXPECT_EQ(shell.request("test.echo", JSONValue("still here"), 20.0), JSONValue("still here"));
    EXPECT_TRUE(shell.backend().running());
}

TEST(RuntimeEndToEnd, EndlessStderrKeepsOnlyItsLatestPart) {
    FakeShell shell(testBackendOptions());
    const std::string chunk(600 * 1024, 'a');
    for (int i = 0; i < 4; ++i) shell.request("test.log", JSONValue::object({{"message", chunk}}));
    shell.request("test.log", JSONValue::object({{"message", "last"}}));
    EXPECT_TRUE(shell.backend().waitForStderr("[testmod] last\n", 5s));
    EXPECT_LE(shell.backend().stderrText().size(), 2 * zent::shell::BackendProcess::keptStderrBytes);
}

TEST(RuntimeEndToEnd, DeepNestingOfEightMebibytesIsAnUnreadableFrame) {
    FakeShell shell(testBackendOptions());
    shell.backend().sendLine(std::string(8 * 1024 * 1024, '['));
    EXPECT_EQ(shell.request("test.echo", JSONValue(2), 20.0), JSONValue(2));
    EXPECT_TRUE(shell.backend().running());
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // sanitizers keep freed memory and shadow it
    // Memory goes back once the input is quiet: no buffer stays at its peak.
    EXPECT_TRUE(residentFallsTo(shell.backend().pid(), 10 * 1024, 10s));
#endif
}

// A large frame that reads well leaves a big tree of values behind; the memory goes back too.
TEST(RuntimeEndToEnd, ALargeReadableFrameGivesItsMemoryBack) {
    FakeShell shell(testBackendOptions());
    JSONValue::Array items;
    for (int i = 0; i < 60000; ++i)
        items.push_back(JSONValue::object({{"id", i}, {"preview", "会议纪要:下午三点 plain words"}, {"source", "com.example.editor"}}));
    JSONValue large = JSONValue::object({{"items", JSONValue(std::move(items))}});
    ASSERT_GT(large.write().size(), zent::largeFrameBytes);
    EXPECT_EQ(shell.request("test.echo", large, 20.0), large);
    EXPECT_EQ(shell.request("test.echo", JSONValue(3), 20.0), JSONValue(3));
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // sanitizers keep freed memory and shadow it
    EXPECT_TRUE(residentFallsTo(shell.backend().pid(), 10 * 1024, 10s));
#endif
}

// While messages come, what one frees serves the next: a backend that faulted the memory of
// each 3 MB message in afresh spends more on that than on reading it. After traffic, all of
// it goes back, the buffers that read the messages included.
TEST(RuntimeEndToEnd, MessagesReuseTheirMemoryWhileTheyComeAndGiveItBackAfter) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "sanitizers keep freed memory and shadow it";
#else
    FakeShell shell(testBackendOptions());
    const pid_t backend = shell.backend().pid();
    EXPECT_EQ(shell.request("test.echo", JSONValue(1)), JSONValue(1));
    const long idle = residentKiB(backend);
    JSONValue::Array items;
    for (int i = 0; i < 40000; ++i)
        items.push_back(JSONValue::object({{"id", i}, {"preview", "会议纪要:下午三点 plain words"}, {"ts", 1765000000000LL + i}}));
    const JSONValue message = JSONValue::object({{"items", JSONValue(std::move(items))}});
    const std::size_t size = message.write().size();
    ASSERT_GT(size, 2u << 20);
    ASSERT_LT(size, zent::largeFrameBytes);
    // The first ones grow the heap to what a message takes.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shell.request("test.echo", message, 20.0), message);
    const long before = minorFaultsOf(backend);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(shell.request("test.echo", message, 20.0), message);
    // Faulting its tree and copies in again takes over ten times the message's pages. A slow
    // request hands the reading to a new thread, whose first buffers may be new pages.
    const long pages = static_cast<long>(size / 4096);
    EXPECT_LT((minorFaultsOf(backend) - before) / 3, 3 * pages) << "a message of " << pages << " pages";
    EXPECT_TRUE(residentFallsTo(backend, idle + 2048, 10s)) << "idle " << idle << " KiB, now " << residentKiB(backend);
#endif
}

// Each orderly way to end runs the module's last work first; a failure never does, and work
// that hangs still lets the process end.
TEST(RuntimeEndToEnd, WaysToEnd) {
    zent::testing::TempFolder folder;
    const std::string lastWords = folder.str("last-words");
    auto ended = [&] {
        const bool written = folder.has("last-words") && folder.read("last-words") == "ended";
        std::filesystem::remove(lastWords);
        return written;
    };
    const std::map<std::string, std::string> env{{"ZENT_TEST_LAST_WORDS", lastWords}};
    {
        FakeShell shell(testBackendOptions(env));
        shell.request("test.echo", JSONValue(1));
        shell.backend().send(Frame::request(5, "mod.shut", JSONValue()));
        EXPECT_EQ(shell.backend().waitExit(3s), 0);
        EXPECT_TRUE(ended()) << "mod.shut";
    }
    {
        FakeShell shell(testBackendOptions(env));
        shell.request("test.echo", JSONValue(1));
        shell.notify("mod.shutdown");
        EXPECT_EQ(shell.backend().waitExit(3s), 0);
        EXPECT_TRUE(ended()) << "mod.shutdown";
    }
    {
        FakeShell shell(testBackendOptions(env));
        auto& backend = shell.backend();
        shell.request("test.echo", JSONValue(1));
        backend.startRequest("test.sleep", JSONValue::object({{"ms", 5000}}));
        backend.closeInput();
        EXPECT_EQ(backend.waitExit(3s), 0) << "end of input ends the process with work in flight";
        EXPECT_TRUE(ended()) << "end of input";
    }
    {
        FakeShell shell(testBackendOptions(env));
        shell.request("test.echo", JSONValue(1));
        ASSERT_EQ(::kill(shell.backend().pid(), SIGTERM), 0);
        EXPECT_EQ(shell.backend().waitExit(3s), 0) << "SIGTERM, as a session that ends sends";
        EXPECT_TRUE(ended()) << "SIGTERM";
    }
    {
        auto options = testBackendOptions(env);
        options.environment["ZENT_TEST_LAST_WORDS_HANG"] = "1";
        FakeShell shell(options);
        shell.request("test.echo", JSONValue(1));
        shell.backend().closeInput();
        EXPECT_EQ(shell.backend().waitExit(zent::ModuleRuntime::longestGoodbye + 20s), 0) << "last work that never returns";
        EXPECT_TRUE(ended());
    }
}

// Once the module is set up the main thread has nothing else to do: it runs the timed passes,
// which need no thread of their own.
TEST(RuntimeEndToEnd, TimedPassesRunOnTheMainThread) {
    FakeShell shell(testBackendOptions());
    JSONValue seen = shell.request("test.passThread");
    ASSERT_TRUE(seen.get("thread") && seen.get("process"));
    EXPECT_EQ(seen.get("thread")->intValue(), seen.get("process")->intValue());
    const std::vector<std::string> names = threadNames(shell.backend().pid());
    EXPECT_EQ(std::count(names.begin(), names.end(), "periodic"), 0);
}

// A shell that asks the backend to end and then reads no more: the answer cannot leave, and
// the backend ends all the same, within a few seconds.
TEST(RuntimeEndToEnd, ModShutEndsTheBackendThoughTheShellReadsNothing) {
    int input[2], output[2];
    ASSERT_EQ(::pipe2(input, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(output, O_CLOEXEC), 0);
    // The output is full before the backend starts: even its hello waits in its write.
    ::fcntl(output[1], F_SETFL, O_NONBLOCK);
    const std::string filler(4096, 'x');
    while (::write(output[1], filler.data(), filler.size()) > 0) {
    }
    ::fcntl(output[1], F_SETFL, 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    pid_t backend = -1;
    char* argv[] = {const_cast<char*>(backendPath.c_str()), nullptr};
    ASSERT_EQ(::posix_spawn(&backend, argv[0], &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(input[0]);
    ::close(output[1]);

    const std::string shut = Frame::request(5, "mod.shut", JSONValue()).encodedLine() + "\n";
    ASSERT_EQ(::write(input[1], shut.data(), shut.size()), static_cast<ssize_t>(shut.size()));
    int status = -1;
    const bool ended = zent::testing::waitUntil([&] { return ::waitpid(backend, &status, WNOHANG) == backend; }, 30s);
    if (!ended) {
        ::kill(backend, SIGKILL);
        ::waitpid(backend, &status, 0);
    }
    ::close(input[1]);
    ::close(output[0]);
    ASSERT_TRUE(ended) << "the backend waited for a shell that reads nothing";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(RuntimeEndToEnd, FailedHandshakeWritesOneLineAndExitsOne) {
    FakeShell::Options o = testBackendOptions();
    o.scripts["host.hello"] = [](const JSONValue&) -> std::optional<JSONValue> { throw RPCError(-32002, "down"); };
    FakeShell refused(o);
    EXPECT_EQ(refused.backend().waitExit(5s), 1);
    EXPECT_EQ(refused.backend().stderrText(), "[testmod] 握手失败:RPCError(-32002): down,退出\n");

    FakeShell::Options bad = testBackendOptions();
    bad.scripts["host.hello"] = [](const JSONValue&) { return std::optional<JSONValue>(JSONValue::object({{"shellVersion", "1"}})); };
    FakeShell missing(bad);
    EXPECT_EQ(missing.backend().waitExit(5s), 1);
    std::string line = missing.backend().stderrText();
    EXPECT_EQ(line.rfind("[testmod] 握手失败:", 0), 0u);
    EXPECT_NE(line.find("dataDir"), std::string::npos);
    EXPECT_EQ(std::count(line.begin(), line.end(), '\n'), 1);
}
