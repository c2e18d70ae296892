#pragma once
// Runs a program as a child with an argv (never through a shell), collects its output and
// reaps it. A child that outlives its time-out is sent SIGTERM, then SIGKILL.
#include <chrono>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace zent {

struct ChildResult {
    int exitStatus = -1;       // the exit code; -1 when it ended by a signal or never ran
    std::optional<int> signal;  // the signal that ended it
    bool timedOut = false;
    std::string out;
    std::string err;
};

struct ChildOptions {
    std::chrono::milliseconds timeout{10000};
    std::chrono::milliseconds killGrace{1000};  // between SIGTERM and SIGKILL
    std::string input;                           // written to its stdin, which then closes
    std::map<std::string, std::string> environment;  // added to ours
    std::size_t maxOutputBytes = 64 * 1024 * 1024;   // beyond this, output is dropped
};

// argv[0] is looked up in PATH when it has no slash. Throws std::system_error when the
// program cannot be started.
ChildResult runChild(const std::vector<std::string>& argv, const ChildOptions& options = {});

// The program's path when it is on PATH (or a path that exists), none otherwise.
std::optional<std::filesystem::path> findProgram(const std::string& name);

}  // namespace zent
