// Calls made while a backend starts: they wait for its handshake, which this test holds back
// by answering host.hello itself only when told to.
#include "ShellCore/ModuleSupervisor.h"

#include "ZentProto/RecordCodec.h"
#include "CallAnswer.h"
#include "ZentTesting/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <csignal>

#include <sys/syscall.h>

namespace zent::shell {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using Answer = test::CallAnswer;

class ModuleSupervisorTest : public ::testing::Test {
protected:
    void SetUp() override {
        entry.manifest = decodeJSON<ModuleManifest>(R"({"id":"testmod","version":"1.0.1","process":{"exec":"zent-test-backend"}})");
        entry.executable = fs::path(ZENT_BIN_DIR) / "zent-test-backend";
        ASSERT_TRUE(fs::exists(*entry.executable)) << "zent-test-backend not built";
        dataDir = fs::temp_directory_path() / ("zent-supervisor-" + std::to_string(::getpid()));
        makeSupervisor({});
    }
    void makeSupervisor(RestartPolicy::Options restart) {
        supervisor.reset();
        supervisor = std::make_unique<ModuleSupervisor>(
            entry, [this](const Frame& frame, FrontQueue&) { onCall(frame); },
            [this](ModuleState state) {
                std::lock_guard guard(mutex);
                states.push_back(state);
                changed.notify_all();
            },
            clock, restart);
    }
    bool waitForState(ModuleState state, std::chrono::milliseconds timeout = 10s) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, timeout, [&] { return !states.empty() && states.back() == state; });
    }
    void killBackend() {
        pid_t pid = supervisor->pid();
        ASSERT_GT(pid, 0);
        std::lock_guard guard(mutex);
        helloID.reset();
        ASSERT_EQ(::kill(pid, SIGKILL), 0);
    }
    void TearDown() override {
        supervisor.reset();
        fs::remove_all(dataDir);
    }

    void onCall(const Frame& frame) {
        if (frame.method != "host.hello") return;
        std::lock_guard guard(mutex);
        helloID = frame.id;
        changed.notify_all();
    }
    bool waitForHello() {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, 5s, [&] { return helloID.has_value(); });
    }
    // What the registry does on host.hello: answer it, then mark the module up.
    void answerHello(bool accept = true) {
        ASSERT_TRUE(waitForHello());
        HelloResult hello;
        hello.shellVersion = "1.0.0";
        hello.dataDir = dataDir.string();
        hello.settings = JSONValue(JSONObject());
        supervisor->send(accept ? Frame::ok(*helloID, encode(hello))
                                : Frame::failure(*helloID, RPCError(RPC::internalError, "refused")));
        if (accept) supervisor->markUp();
    }

    std::future<Answer> call(const std::string& method, JSONValue params, double timeoutSeconds = 10) {
        auto done = std::make_shared<std::promise<Answer>>();
        supervisor->request(method, std::move(params), [done](JSONValue result, std::optional<RPCError> error) {
            done->set_value({std::move(result), std::move(error)});
        }, timeoutSeconds);
        return done->get_future();
    }
    static bool pending(std::future<Answer>& answer) { return answer.wait_for(0ms) != std::future_status::ready; }

    ModuleEntry entry;
    fs::path dataDir;
    ManualClock clock{1'000'000};
    std::unique_ptr<ModuleSupervisor> supervisor;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<std::uint64_t> helloID;
    std::vector<ModuleState> states;
};

TEST_F(ModuleSupervisorTest, CallsMadeBeforeTheHandshakeAreAnsweredOnceItIsDone) {
    supervisor->start();
    ASSERT_EQ(supervisor->state(), ModuleState::starting);
    std::vector<std::future<Answer>> answers;
    for (int i = 0; i < 5; ++i) answers.push_back(call("test.echo", JSONValue::object({{"n", i}})));
    ASSERT_TRUE(waitForHello());
    // Neither failed nor answered while the backend waits for its handshake.
    for (auto& answer : answers) EXPECT_TRUE(pending(answer));

    answerHello();
    EXPECT_EQ(supervisor->state(), ModuleState::up);
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(answers[i].wait_for(5s), std::future_status::ready);
        Answer got = answers[i].get();
        EXPECT_FALSE(got.error) << got.error->message;
        EXPECT_EQ(got.result, JSONValue::object({{"n", i}}));
    }
}

TEST_F(ModuleSupervisorTest, TheQueueIsBoundedAndTheOverflowFailsAtOnce) {
    supervisor->start();
    std::vector<std::future<Answer>> answers;
    for (std::size_t i = 0; i < ModuleSupervisor::maxQueued; ++i) answers.push_back(call("test.echo", JSONValue(int(i))));
    auto overflow = call("test.echo", JSONValue("one too many"));
    ASSERT_EQ(overflow.wait_for(0ms), std::future_status::ready);
    Answer refused = overflow.get();
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, RPC::moduleDown);

    answerHello();
    for (std::size_t i = 0; i < answers.size(); ++i) {
        ASSERT_EQ(answers[i].wait_for(5s), std::future_status::ready);
        EXPECT_EQ(answers[i].get().result, JSONValue(int(i)));
    }
}

TEST_F(ModuleSupervisorTest, AQueuedCallTimesOutByItsOwnTimeOut) {
    supervisor->start();
    auto quick = call("test.echo", JSONValue(1), 2.0);
    auto patient = call("test.echo", JSONValue(2), 30.0);
    clock.advance(2000);
    ASSERT_EQ(quick.wait_for(2s), std::future_status::ready);
    Answer late = quick.get();
    ASSERT_TRUE(late.error);
    EXPECT_EQ(late.error->code, RPC::timeout);
    EXPECT_EQ(late.error->message, "test.echo 调用超时");
    EXPECT_TRUE(pending(patient));

    // The time spent waiting counts against the call once it is sent.
    answerHello();
    ASSERT_EQ(patient.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(patient.get().result, JSONValue(2));
}

// A backend says hello the moment it runs; here it does so while the supervisor is still
// taking the new process in (its clock answers late, on purpose). The hello, answered at once
// as the registry does, must still bring the module up, and the calls queued meanwhile with it.
TEST_F(ModuleSupervisorTest, AHelloThatComesBeforeTheProcessIsTakenInIsNotLost) {
    class SlowFirstReading final : public Clock {
    public:
        std::int64_t nowMs() const override {
            if (first_.exchange(false)) std::this_thread::sleep_for(300ms);  // time for the hello to arrive
            return 1'000'000;
        }

    private:
        mutable std::atomic<bool> first_{true};
    } slowClock;
    std::optional<bool> startingAtHello;
    supervisor = std::make_unique<ModuleSupervisor>(
        entry,
        [&](const Frame& frame, FrontQueue&) {
            if (frame.method != "host.hello") return;
            {
                std::lock_guard guard(mutex);
                startingAtHello = !states.empty() && states.back() == ModuleState::starting;
            }
            HelloResult hello;
            hello.shellVersion = "1.0.0";
            hello.dataDir = dataDir.string();
            hello.settings = JSONValue(JSONObject());
            supervisor->send(Frame::ok(*frame.id, encode(hello)));
            supervisor->markUp();
        },
        [this](ModuleState state) {
            std::lock_guard guard(mutex);
            states.push_back(state);
            changed.notify_all();
        },
        slowClock);
    supervisor->start();
    auto queued = call("test.echo", JSONValue("queued"));
    EXPECT_TRUE(waitForState(ModuleState::up));
    {
        std::lock_guard guard(mutex);
        EXPECT_EQ(startingAtHello, true) << "the hello was handled before the module was starting";
    }
    if (queued.wait_for(10s) == std::future_status::ready)
        EXPECT_EQ(queued.get().result, JSONValue("queued"));
    else
        ADD_FAILURE() << "the queued call got no answer";
    supervisor.reset();  // before the clock goes
}

// The ways out of "starting" other than the handshake: the program ends, or the shell stops it.
TEST_F(ModuleSupervisorTest, ABackendThatNeverComesUpFailsItsQueuedCallsAsDown) {
    for (bool refuseHello : {true, false}) {
        SCOPED_TRACE(refuseHello ? "handshake refused" : "stopped while starting");
        helloID.reset();
        supervisor->start();
        auto queued = call("test.echo", JSONValue(1));
        if (refuseHello) {
            answerHello(false);  // the backend exits with status 1
        } else {
            ASSERT_TRUE(waitForHello());
            supervisor->stop();
        }
        ASSERT_EQ(queued.wait_for(5s), std::future_status::ready);
        Answer failed = queued.get();
        ASSERT_TRUE(failed.error);
        EXPECT_EQ(failed.error->code, RPC::moduleDown);
        EXPECT_EQ(failed.error->message, "模块 testmod 未能启动");
        EXPECT_NE(supervisor->state(), ModuleState::up);
    }
}

TEST_F(ModuleSupervisorTest, AModuleNeitherStartingNorUpRefusesAtOnce) {
    auto before = call("test.echo", JSONValue(1));  // never started
    ASSERT_EQ(before.wait_for(0ms), std::future_status::ready);
    EXPECT_EQ(before.get().error->code, RPC::moduleDown);

    entry.executable = fs::path(ZENT_BIN_DIR) / "no-such-backend";
    supervisor->start();
    EXPECT_EQ(supervisor->state(), ModuleState::down);
    auto after = call("test.echo", JSONValue(1));
    ASSERT_EQ(after.wait_for(0ms), std::future_status::ready);
    EXPECT_EQ(after.get().error->code, RPC::moduleDown);
}

// Whether this process's thread with that name is blocked in poll with no time-out: asleep
// until one of its descriptors turns ready, with nothing that wakes it every so often. None
// when there is no such thread.
std::optional<bool> threadSleepsWithoutTimeout(const std::string& name) {
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string comm;
        std::getline(std::ifstream(task.path() / "comm"), comm);
        if (comm != name) continue;
        // "number arg1 arg2 ..." while blocked in a system call, "running" otherwise.
        std::ifstream call(task.path() / "syscall");
        long number = -1;
        std::string fds, count, timeout;
        if (!(call >> number >> fds >> count >> timeout)) return false;
        const unsigned long long third = std::stoull(timeout, nullptr, 16);
#ifdef SYS_poll
        if (number == SYS_poll) return static_cast<int>(third) == -1;
#endif
        return number == SYS_ppoll && third == 0;
    }
    return std::nullopt;
}

// A laptop pays for every wake-up: while the backend simply runs, its watcher sleeps until
// the backend ends, and still sees it end at once.
TEST_F(ModuleSupervisorTest, AnIdleBackendsWatcherIsNamedAndSleepsUntilTheBackendEnds) {
    makeSupervisor({.firstDelayMs = 20});
    supervisor->start();
    answerHello();
    ASSERT_TRUE(threadSleepsWithoutTimeout("watch testmod")) << "no thread named after the module";
    EXPECT_TRUE(zent::testing::waitUntil([] { return threadSleepsWithoutTimeout("watch testmod") == true; }))
        << "the watcher waits with a time-out, so it wakes every so often";
    killBackend();
    EXPECT_TRUE(waitForState(ModuleState::restarting, 2s));
}

// A backend that ends unasked is started again and answers as before.
TEST_F(ModuleSupervisorTest, AKilledBackendIsRestartedAndAnswersAgain) {
    makeSupervisor({.firstDelayMs = 20});
    supervisor->start();
    answerHello();
    pid_t first = supervisor->pid();
    killBackend();
    ASSERT_TRUE(waitForState(ModuleState::restarting));
    answerHello();
    ASSERT_EQ(supervisor->state(), ModuleState::up);
    EXPECT_NE(supervisor->pid(), first);
    auto echoed = call("test.echo", JSONValue("again"));
    ASSERT_EQ(echoed.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(echoed.get().result, JSONValue("again"));
}

TEST_F(ModuleSupervisorTest, CallsWhileWaitingToRestartFailAsDownAndStopEndsTheWait) {
    makeSupervisor({.firstDelayMs = 600'000});
    supervisor->start();
    answerHello();
    killBackend();
    ASSERT_TRUE(waitForState(ModuleState::restarting));
    auto refused = call("test.echo", JSONValue(1));
    ASSERT_EQ(refused.wait_for(0ms), std::future_status::ready);
    EXPECT_EQ(refused.get().error->code, RPC::moduleDown);
    supervisor->stop();  // returns without waiting out the ten minutes
    EXPECT_EQ(supervisor->state(), ModuleState::stopped);
    // The user's restart starts at once.
    supervisor->start();
    answerHello();
    EXPECT_EQ(supervisor->state(), ModuleState::up);
}

TEST_F(ModuleSupervisorTest, FiveCrashesWithinAMinuteLeaveItDownWithAReason) {
    makeSupervisor({.firstDelayMs = 5});
    supervisor->start();
    for (int crash = 1; crash <= 5; ++crash) {
        SCOPED_TRACE("crash " + std::to_string(crash));
        answerHello();
        killBackend();
        if (crash < 5) {
            ASSERT_TRUE(waitForState(ModuleState::restarting));
        }
    }
    ASSERT_TRUE(waitForState(ModuleState::down));
    EXPECT_EQ(supervisor->downReason(), "一分钟内崩溃 5 次,已停止");
    EXPECT_EQ(supervisor->pid(), -1);
    auto refused = call("test.echo", JSONValue(1));
    ASSERT_EQ(refused.wait_for(0ms), std::future_status::ready);
    EXPECT_EQ(refused.get().error->code, RPC::moduleDown);
}

TEST_F(ModuleSupervisorTest, WithoutKeepAliveAnEndedBackendStaysDown) {
    entry.manifest = decodeJSON<ModuleManifest>(
        R"({"id":"testmod","version":"1.0.1","process":{"exec":"zent-test-backend","keepAlive":false}})");
    makeSupervisor({.firstDelayMs = 5});
    supervisor->start();
    answerHello();
    killBackend();
    ASSERT_TRUE(waitForState(ModuleState::down));
    EXPECT_EQ(supervisor->downReason(), "");
    std::this_thread::sleep_for(100ms);  // twenty restart delays: none came
    EXPECT_EQ(supervisor->state(), ModuleState::down);
}

}  // namespace
}  // namespace zent::shell
