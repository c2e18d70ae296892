// The runtime's real waits: the 30 s handshake time-out and the 2 s parent watch.
#include "BackendTestOptions.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

using namespace std::chrono_literals;
using zent::shell::FakeShell;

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
    // The watch looks every 2 s; allow for a loaded machine on top.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4500ms);
    if (!gone) kill(backend, SIGKILL);
}
