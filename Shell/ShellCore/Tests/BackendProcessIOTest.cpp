// The I/O of every backend on one shared thread: many backends at once each get their own
// frames in order, a burst written just before the end is all there before the end is
// reported, a sender never waits for a backend that does not read, deadlines of many requests
// share one timer, and a process can go while its child is still writing.
#include "ShellCore/BackendProcess.h"
#include "ZentBase/ChildProcess.h"
#include "ZentTesting/WaitUntil.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::waitUntil;

BackendProcess::Options shellCommand(const std::string& text) {
    return BackendProcess::Options{"/bin/sh", {"-c", text}, {}};
}

std::size_t threadsOfThisProcess() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/task"), fs::directory_iterator()));
}

// Gone, or a zombie waiting to be reaped.
bool childHasEnded(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    auto close = text.rfind(')');
    return close == std::string::npos || text.compare(close + 2, 1, "Z") == 0;
}

// What one process's call handler saw: the frames' numbers, and whether two calls ever ran at once.
struct SeenCalls {
    std::mutex mutex;
    std::vector<std::int64_t> numbers;
    std::atomic<int> running{0};
    std::atomic<int> overlapping{0};

    BackendProcess::CallHandler handler(const std::string& numberField, std::int64_t process = -1) {
        return [this, numberField, process](const Frame& frame) {
            if (running.fetch_add(1) != 0) ++overlapping;
            std::this_thread::yield();  // a wider window for a second call to overlap
            const JSONValue* number = frame.params ? frame.params->get(numberField) : nullptr;
            const JSONValue* from = frame.params ? frame.params->get("p") : nullptr;
            bool ours = process < 0 || (from && from->intValue() == process);
            {
                std::lock_guard guard(mutex);
                numbers.push_back(ours && number ? number->intValue().value_or(-1) : -1);
            }
            running.fetch_sub(1);
        };
    }
    std::size_t count() {
        std::lock_guard guard(mutex);
        return numbers.size();
    }
    // Exactly 0, 1, ... count - 1 (or first, first + 1 ...), each once, in order.
    ::testing::AssertionResult inOrder(std::size_t expected, std::int64_t first = 0) {
        std::lock_guard guard(mutex);
        if (numbers.size() != expected)
            return ::testing::AssertionFailure() << numbers.size() << " frames, not " << expected;
        for (std::size_t i = 0; i < numbers.size(); ++i)
            if (numbers[i] != first + static_cast<std::int64_t>(i))
                return ::testing::AssertionFailure() << "frame " << i << " carries " << numbers[i];
        if (overlapping > 0) return ::testing::AssertionFailure() << overlapping << " calls ran beside another";
        return ::testing::AssertionSuccess();
    }
};

// Fifty children echo what they are sent, each line in two writes, so that chunks end in
// the middle of lines: each line comes back as a call of that process. The sends go round the
// processes, so that their output arrives interleaved.
TEST(BackendProcessIO, FiftyBackendsCostNoThreadEachAndEachGetsOnlyItsOwnFramesInOrder) {
    constexpr int processes = 50;
    constexpr int frames = 200;
    const std::string echoInHalves =
        R"(exec awk '{ half = int(length($0) / 2); printf "%s", substr($0, 1, half); fflush(); )"
        R"(print substr($0, half + 1); fflush() }')";
    BackendIOLoop::shared();  // the one thread, started before counting
    std::vector<std::unique_ptr<SeenCalls>> seen;
    std::vector<std::unique_ptr<BackendProcess>> backends;
    std::size_t threadsBefore = threadsOfThisProcess();
    for (int p = 0; p < processes; ++p) {
        seen.push_back(std::make_unique<SeenCalls>());
        backends.push_back(std::make_unique<BackendProcess>(shellCommand(echoInHalves), seen.back()->handler("i", p)));
    }
    EXPECT_LE(threadsOfThisProcess(), threadsBefore + 1) << "backends at rest keep threads of their own";

    for (int i = 0; i < frames; ++i)
        for (int p = 0; p < processes; ++p)
            ASSERT_TRUE(backends[p]->send(Frame::notification(
                "host.seq", JSONValue::object({{"p", p}, {"i", i}, {"pad", std::string((i * 131 + p * 17) % 3000, 'x')}}))));
    for (auto& backend : backends) backend->closeInput();
    for (int p = 0; p < processes; ++p) {
        SCOPED_TRACE("process " + std::to_string(p));
        EXPECT_EQ(backends[p]->waitExit(30s), std::optional<int>(0));
        ASSERT_TRUE(waitUntil([&] { return seen[p]->count() >= frames; }, 30s)) << seen[p]->count();
        EXPECT_TRUE(seen[p]->inOrder(frames));
        EXPECT_EQ(backends[p]->unreadableLines(), 0u);
    }
}

// A gate a call handler waits at until the test opens it.
struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    void wait() {
        std::unique_lock lock(mutex);
        opened.wait(lock, [&] { return open; });
    }
    void openNow() {
        {
            std::lock_guard guard(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

// The backend answers our request only after a burst of calls and of stderr lines, and ends at
// once. Its end is reported only once all of that has been read: the answer is the answer,
// not "disconnected", and the last stderr line is there. Where the handler is held up, the
// calls fill the queue and reading stops; the end must still be seen (what is left in the
// pipe of an ended process is finite), and nothing is lost.
TEST(BackendProcessIO, ABurstJustBeforeTheEndIsAllReadBeforeTheEndIsReported) {
    struct Case {
        const char* name;
        int calls;
        int stderrLines;
        bool handlerHeld;
    };
    const Case cases[] = {
        {"a burst of megabytes", 20000, 30000, false},
        {"the handler held until the end", 300, 2000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string backend = "read line; awk 'BEGIN { for (i = 0; i < " + std::to_string(c.calls) +
                              R"(; i++) printf "{\"jsonrpc\":\"2.0\",\"method\":\"host.n\",\"params\":{\"n\":%d}}\n", i; )" +
                              "for (i = 1; i <= " + std::to_string(c.stderrLines) +
                              R"(; i++) printf "stderr line %d\n", i > "/dev/stderr" }'; )" +
                              R"(printf '{"jsonrpc":"2.0","id":1,"result":"last"}\n'; exit 3)";
        SeenCalls seen;
        Gate gate;
        if (!c.handlerHeld) gate.openNow();
        auto record = seen.handler("n");
        BackendProcess process(shellCommand(backend), [&](const Frame& frame) {
            gate.wait();
            record(frame);
        });
        std::uint64_t id = process.startRequest("mod.x", JSONValue());
        ASSERT_EQ(id, 1u);
        // waitExit gives the status after its time-out too: only its return well before that
        // says that the end was read.
        auto waited = std::chrono::steady_clock::now();
        std::optional<int> status = process.waitExit(120s);
        EXPECT_LT(std::chrono::steady_clock::now() - waited, 60s) << "the end of the output was never read";
        std::string lastLine = "stderr line " + std::to_string(c.stderrLines) + "\n";
        bool stderrComplete = process.stderrText().ends_with(lastLine);
        gate.openNow();
        EXPECT_EQ(status, std::optional<int>(3));
        EXPECT_TRUE(stderrComplete);
        EXPECT_EQ(process.awaitAnswer(id, "mod.x", 30.0), JSONValue("last"));
        ASSERT_TRUE(waitUntil([&] { return seen.count() >= static_cast<std::size_t>(c.calls); }, 30s));
        EXPECT_TRUE(seen.inOrder(c.calls));
    }
}

// A backend that never reads: its pipe fills at once. Senders go on without waiting, until
// what waits for it reaches the bound; the process can still be killed and reaped.
TEST(BackendProcessIO, ASenderNeverWaitsForABackendThatDoesNotRead) {
    BackendProcess process(shellCommand("exec sleep 60"), nullptr);
    auto sending = std::async(std::launch::async, [&] {
        const std::string line(1 << 20, 'x');
        std::size_t accepted = 0;
        while (accepted < 200 && process.sendLine(line)) ++accepted;
        return accepted;
    });
    bool returned = sending.wait_for(60s) == std::future_status::ready;
    if (!returned) process.signal(SIGKILL);  // a sender stuck in write() gets EPIPE and ends
    ASSERT_TRUE(returned) << "a sender waited for a backend that does not read";
    std::size_t accepted = sending.get();
    EXPECT_GE(accepted, BackendProcess::maxPendingInput >> 20);
    EXPECT_LE(accepted, (BackendProcess::maxPendingInput >> 20) + 2) << "what waits grows without a bound";
    process.signal(SIGKILL);
    EXPECT_EQ(process.waitExit(30s), std::optional<int>(128 + SIGKILL));
}

// Lines far larger than the pipe go out in pieces as the backend reads them, whole and in
// order, and closing the input closes it only after the last of them.
TEST(BackendProcessIO, LargeLinesReachTheBackendWholeAndInOrderBeforeItsInputCloses) {
    constexpr int lines = 24;
    std::mutex mutex;
    std::vector<std::pair<std::int64_t, bool>> arrived;  // the number, and the pad intact
    BackendProcess process(BackendProcess::Options{"/bin/cat", {}, {}}, [&](const Frame& frame) {
        std::int64_t i = frame.params->get("i")->intValue().value_or(-1);
        const std::string& pad = *frame.params->get("pad")->stringValue();
        bool intact = pad.size() == static_cast<std::size_t>(300000 + i * 7919) &&
                      pad.find_first_not_of(static_cast<char>('a' + i % 26)) == std::string::npos;
        std::lock_guard guard(mutex);
        arrived.emplace_back(i, intact);
    });
    for (int i = 0; i < lines; ++i)
        ASSERT_TRUE(process.send(Frame::notification(
            "host.big", JSONValue::object({{"i", i}, {"pad", std::string(300000 + i * 7919, 'a' + i % 26)}}))));
    process.closeInput();
    EXPECT_EQ(process.waitExit(30s), std::optional<int>(0));
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard guard(mutex);
        return arrived.size() >= lines;
    }, 30s));
    std::lock_guard guard(mutex);
    ASSERT_EQ(arrived.size(), static_cast<std::size_t>(lines));
    for (int i = 0; i < lines; ++i) {
        EXPECT_EQ(arrived[i].first, i);
        EXPECT_TRUE(arrived[i].second) << "line " << i;
    }
}

// Requests with completions on two processes: a short deadline set after a long one still
// fires on time, an answered request never also times out, and what is left when the
// process goes is failed once.
TEST(BackendProcessIO, DeadlinesOfManyRequestsFireOnTimeAndEachCompletionRunsOnce) {
    struct Outcome {
        std::atomic<int> runs{0};
        std::promise<std::optional<RPCError>> first;
        std::future<std::optional<RPCError>> error = first.get_future();
    };
    auto track = [](Outcome& outcome) {
        return [&outcome](JSONValue, std::optional<RPCError> error) {
            if (outcome.runs.fetch_add(1) == 0) outcome.first.set_value(std::move(error));
        };
    };
    Outcome patient, hasty, answered, later;
    auto silent = std::make_unique<BackendProcess>(shellCommand("exec sleep 60"), nullptr);
    silent->request("mod.patient", JSONValue(), 600.0, track(patient));
    silent->request("mod.hasty", JSONValue(), 0.3, track(hasty));
    ASSERT_EQ(hasty.error.wait_for(20s), std::future_status::ready) << "the earlier deadline waited for the later one";
    std::optional<RPCError> error = hasty.error.get();
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code, RPC::timeout);
    EXPECT_EQ(error->message, "mod.hasty 调用超时");

    // Only the first line is answered; the second request's later deadline passes after the
    // first one's would have.
    BackendProcess answering(shellCommand(R"(read line; printf '{"jsonrpc":"2.0","id":1,"result":1}\n'; exec sleep 60)"),
                             nullptr);
    answering.request("mod.answered", JSONValue(), 0.5, track(answered));
    answering.request("mod.later", JSONValue(), 1.0, track(later));
    ASSERT_EQ(answered.error.wait_for(20s), std::future_status::ready);
    EXPECT_FALSE(answered.error.get());
    ASSERT_EQ(later.error.wait_for(20s), std::future_status::ready);
    EXPECT_EQ(later.error.get()->code, RPC::timeout);
    EXPECT_EQ(answered.runs, 1) << "an answered request also timed out";
    EXPECT_EQ(patient.runs, 0);

    silent.reset();
    EXPECT_EQ(patient.runs, 1);
    std::optional<RPCError> patientError = patient.error.get();
    ASSERT_TRUE(patientError);
    EXPECT_EQ(patientError->code, RPC::disconnected);
    EXPECT_EQ(hasty.runs, 1);
}

// The process goes while its child floods stdout: with the handler busy, or while one call
// is still being handled. No call runs once the process is gone, and the child is reaped.
TEST(BackendProcessIO, AProcessCanGoWhileItsChildIsMidOutput) {
    std::optional<fs::path> yes = findProgram("yes");
    ASSERT_TRUE(yes);
    for (bool callRunning : {false, true}) {
        for (int round = 0; round < 10; ++round) {
            SCOPED_TRACE(std::string(callRunning ? "a call running" : "calls flowing") + ", round " + std::to_string(round));
            std::atomic<int> calls{0};
            std::atomic<bool> inCall{false};
            std::atomic<pid_t> child{0};
            auto process = std::make_unique<BackendProcess>(
                BackendProcess::Options{*yes, {R"({"jsonrpc":"2.0","method":"host.tick"})"}, {}}, [&](const Frame&) {
                    inCall = true;
                    // Held until the destructor has killed the child: it must wait for this call.
                    if (++calls == 300 && callRunning) waitUntil([&] { return childHasEnded(child); }, 30s);
                    inCall = false;
                });
            child = process->pid();
            ASSERT_TRUE(waitUntil([&] { return calls >= 300; }, 30s));
            process.reset();
            EXPECT_FALSE(inCall) << "a call still ran after the process was gone";
            int status;
            EXPECT_EQ(::waitpid(child, &status, WNOHANG), -1) << "the child was not reaped";
        }
    }
}

}  // namespace
}  // namespace zent::shell
