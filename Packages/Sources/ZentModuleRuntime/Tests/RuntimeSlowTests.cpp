// The runtime's real waits (the 30 s handshake time-out, the parent watch) and a long run.
#include "BackendTestOptions.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace std::chrono_literals;
using zent::JSONValue;
using zent::shell::FakeShell;

namespace {

// What a process holds: resident memory, open descriptors and threads.
struct Footprint {
    long residentKiB = 0;
    long descriptors = 0;
    long threads = 0;
};

Footprint footprintOf(pid_t pid) {
    Footprint out;
    std::string root = "/proc/" + std::to_string(pid);
    std::ifstream status(root + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) out.residentKiB = std::stol(line.substr(6));
        if (line.rfind("Threads:", 0) == 0) out.threads = std::stol(line.substr(8));
    }
    for (const auto& entry : std::filesystem::directory_iterator(root + "/fd")) {
        (void)entry;
        ++out.descriptors;
    }
    return out;
}

}  // namespace

// 100,000 requests, 64 in flight at any time, through the shell's own request path: both
// ends keep a flat footprint, because threads are reused instead of made per request.
TEST(RuntimeEndToEndSlow, AHundredThousandRequestsLeaveAFlatFootprint) {
    FakeShell shell(testBackendOptions());
    auto& backend = shell.backend();
    std::mutex mutex;
    std::condition_variable changed;
    int inFlight = 0, answered = 0, failed = 0;
    auto run = [&](int count) {
        for (int i = 0; i < count; ++i) {
            {
                std::unique_lock lock(mutex);
                changed.wait(lock, [&] { return inFlight < 64; });
                ++inFlight;
            }
            backend.request("test.echo", JSONValue::object({{"n", i}}), 30.0,
                            [&](JSONValue, std::optional<zent::RPCError> error) {
                                std::lock_guard guard(mutex);
                                --inFlight;
                                ++answered;
                                if (error) ++failed;
                                changed.notify_all();
                            });
        }
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return inFlight == 0; });
    };
    run(10000);
    Footprint backendBefore = footprintOf(backend.pid()), shellBefore = footprintOf(::getpid());
    run(90000);
    Footprint backendAfter = footprintOf(backend.pid()), shellAfter = footprintOf(::getpid());
    EXPECT_EQ(answered, 100000);
    EXPECT_EQ(failed, 0);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)  // sanitizers keep freed memory and shadow it
    EXPECT_LE(backendAfter.residentKiB, backendBefore.residentKiB + 2048);
    EXPECT_LE(shellAfter.residentKiB, shellBefore.residentKiB + 4096);
#endif
    EXPECT_LE(backendAfter.descriptors, backendBefore.descriptors);
    EXPECT_LE(backendAfter.threads, 64 + 64 + 4) << "the pool's cap, its extra threads and the runtime's own";
    EXPECT_LE(shellAfter.descriptors, shellBefore.descriptors);
    EXPECT_LE(shellAfter.threads, shellBefore.threads + 16);
    EXPECT_TRUE(backend.running());
}

TEST(RuntimeEndToEndSlow, HandshakeTimesOutAfterThirtySeconds) {
    FakeShell::Options o = testBackendOptions();
    o.answerHello = false;
    FakeShell shell(o);
    EXPECT_EQ(shell.backend().waitExit(40s), 1);
    EXPECT_EQ(shell.backend().stderrText(), "[testmod] 握手失败:RPCError(-32003): host.hello 调用超时,退出\n");
}

// The backend's parent is an intermediate process that we kill: the backend is handed to
// init (or a subreaper) and must notice within about 2 s.
TEST(RuntimeEndToEndSlow, VanishedParentEndsTheBackend) {
    int pidPipe[2];
    ASSERT_EQ(pipe(pidPipe), 0);
    pid_t middle = fork();
    ASSERT_GE(middle, 0);
    if (middle == 0) {
        int devnull[2];
        if (pipe(devnull) != 0) _exit(2);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, devnull[0], 0);  // stdin stays open: only the parent goes
        posix_spawn_file_actions_adddup2(&actions, devnull[1], 1);
        pid_t child;
        char* argv[] = {const_cast<char*>(backendPath.c_str()), nullptr};
        if (posix_spawn(&child, argv[0], &actions, nullptr, argv, environ) != 0) _exit(3);
        if (write(pidPipe[1], &child, sizeof child) != sizeof child) _exit(4);
        pause();
        _exit(0);
    }
    pid_t backend = 0;
    ASSERT_EQ(read(pidPipe[0], &backend, sizeof backend), static_cast<ssize_t>(sizeof backend));
    std::this_thread::sleep_for(300ms);
    ASSERT_EQ(kill(backend, 0), 0);
    kill(middle, SIGKILL);
    waitpid(middle, nullptr, 0);
    auto start = std::chrono::steady_clock::now();
    bool gone = false;
    while (std::chrono::steady_clock::now() - start < 5s) {
        // Not our child, so kill(0) is the way to see it go (a zombie under init is reaped fast).
        if (kill(backend, 0) != 0) {
            gone = true;
            break;
        }
        std::this_thread::sleep_for(50ms);
    }
    EXPECT_TRUE(gone);
    // The watch sees it at once through the parent's process descriptor, or within its 2 s
    // round without one; allow for a loaded machine on top.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4500ms);
    if (!gone) kill(backend, SIGKILL);
}

namespace {

// Waits until fd is readable or the time is up.
bool readableWithin(int fd, std::chrono::milliseconds wait) {
    pollfd ready{fd, POLLIN, 0};
    return ::poll(&ready, 1, static_cast<int>(wait.count())) > 0;
}

}  // namespace

// A shell that is itself process 1, as a container's first process is: having process 1 for a
// parent is then no sign of a vanished shell, and the backend goes on past the watch's rounds.
TEST(RuntimeEndToEndSlow, ABackendWhoseLiveParentIsProcessOneStays) {
    int report[2], output[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(output, O_CLOEXEC), 0);
    pid_t outer = fork();
    ASSERT_GE(outer, 0);
    if (outer == 0) {
        // A fresh process-id space, whose first process plays the shell.
        if (unshare(CLONE_NEWPID) != 0 && unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0) _exit(77);
        pid_t first = fork();
        if (first < 0) _exit(2);
        if (first == 0) {
            int input[2];
            if (pipe(input) != 0) _exit(2);  // the write end stays open here: no end of input
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, input[0], 0);
            posix_spawn_file_actions_adddup2(&actions, output[1], 1);
            pid_t backend;
            char* argv[] = {const_cast<char*>(backendPath.c_str()), nullptr};
            if (posix_spawn(&backend, argv[0], &actions, nullptr, argv, environ) != 0) _exit(3);
            int status = 0;
            waitpid(backend, &status, 0);
            char ended = 'x';
            if (write(report[1], &ended, 1) != 1) _exit(4);
            _exit(0);
        }
        if (write(report[1], &first, sizeof first) != sizeof first) _exit(4);
        waitpid(first, nullptr, 0);
        _exit(0);
    }
    close(report[1]);
    close(output[1]);
    pid_t first = 0;
    if (read(report[0], &first, sizeof first) != static_cast<ssize_t>(sizeof first)) {
        int status = 0;
        waitpid(outer, &status, 0);
        close(report[0]);
        close(output[0]);
        GTEST_SKIP() << "no process-id namespace here (status " << status << ")";
    }
    // The backend runs once it asks for the handshake.
    EXPECT_TRUE(readableWithin(output[0], 10s));
    EXPECT_FALSE(readableWithin(report[0], 3500ms)) << "the backend ended while its parent, process 1, lived";
    // Ending the namespace's first process ends everything in it.
    kill(first, SIGKILL);
    waitpid(outer, nullptr, 0);
    close(report[0]);
    close(output[0]);
}
