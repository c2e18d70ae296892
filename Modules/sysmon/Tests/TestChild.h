#pragma once
// A process the test starts for the sole purpose of being ended; never anything else is
// signalled. Killed and reaped on destruction if it still runs.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

extern char** environ;

namespace sysmon::testing {

class TestChild {
public:
    // heldFD, when given, is handed to the child as its descriptor 3 (a listening socket, say).
    explicit TestChild(std::vector<std::string> argv, int heldFD = -1) {
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        if (heldFD >= 0) ::posix_spawn_file_actions_adddup2(&actions, heldFD, 3);
        int failed = ::posix_spawnp(&pid_, args[0], &actions, nullptr, args.data(), environ);
        ::posix_spawn_file_actions_destroy(&actions);
        if (failed != 0) throw std::system_error(failed, std::generic_category(), "posix_spawnp");
    }
    ~TestChild() {
        if (reaped_) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    TestChild(const TestChild&) = delete;
    TestChild& operator=(const TestChild&) = delete;

    pid_t pid() const { return pid_; }

    // The signal that ended it; none when it is still running after the wait (or exited).
    std::optional<int> endedBySignal(std::chrono::milliseconds wait) {
        auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                reaped_ = true;
                if (WIFSIGNALED(status)) return WTERMSIG(status);
                return std::nullopt;
            }
            if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    bool running() const { return !reaped_ && ::kill(pid_, 0) == 0; }

    // Waits until the child has become the named program (its start-up, a trap included, is done).
    bool becomes(const std::string& command, std::chrono::milliseconds wait) const {
        auto deadline = std::chrono::steady_clock::now() + wait;
        while (std::chrono::steady_clock::now() < deadline) {
            std::ifstream in("/proc/" + std::to_string(pid_) + "/comm");
            std::string name;
            if (std::getline(in, name) && name == command) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// A sleeper that ignores SIGTERM (an ignored signal stays ignored across exec).
inline std::vector<std::string> stubbornSleeper() {
    return {"/bin/sh", "-c", "trap '' TERM; exec sleep 30"};
}

}  // namespace sysmon::testing
