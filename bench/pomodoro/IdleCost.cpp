// Idle cost of zent-mod-pomodoro: CPU time over a window and resident memory, read from /proc,
// with the backend idle and with a timer counting down (one tray push a second).
//
//   pomodoro-idle-cost [seconds=60]
#include "ShellTestHost/FakeShell.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

using zent::shell::FakeShell;

// Nanoseconds on a CPU, summed over every thread of the process.
long long cpuNanoseconds(pid_t pid) {
    long long total = 0;
    for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task")) {
        std::ifstream in(task.path() / "schedstat");
        long long running = 0;
        if (in >> running) total += running;
    }
    return total;
}

// A "Key:  123 kB" line of a /proc file.
long long procKiB(pid_t pid, const std::string& file, const std::string& key) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(key + ":", 0) == 0) return std::atoll(line.c_str() + key.size() + 1);
    }
    return -1;
}

void measure(const char* name, FakeShell& shell, int seconds) {
    pid_t pid = shell.backend().pid();
    // Let start-up settle so that only the steady state is counted.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::size_t pushesBefore = shell.calls("host.tray.push").size();
    long long before = cpuNanoseconds(pid);
    auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    long long used = cpuNanoseconds(pid) - before;
    std::size_t pushes = shell.calls("host.tray.push").size() - pushesBefore;
    // RSS counts the shared library pages every process maps; PSS and the private pages show
    // what this backend itself costs.
    std::printf("%-8s cpu %.4f%% of a core (%.1f ms in %.1f s), tray pushes %zu, RSS %lld KiB (peak %lld), "
                "PSS %lld KiB, private %lld KiB\n",
                name, 100.0 * static_cast<double>(used) / (wall * 1e9), static_cast<double>(used) / 1e6, wall, pushes,
                procKiB(pid, "status", "VmRSS"), procKiB(pid, "status", "VmHWM"), procKiB(pid, "smaps_rollup", "Pss"),
                procKiB(pid, "smaps_rollup", "Private_Clean") + procKiB(pid, "smaps_rollup", "Private_Dirty"));
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
    char pattern[] = "/tmp/pomodoro-bench-XXXXXX";
    if (::mkdtemp(pattern) == nullptr) return 1;
    std::filesystem::path dir = pattern;

    FakeShell::Options options;
    options.executable = std::filesystem::path(ZENT_BIN_DIR) / "zent-mod-pomodoro";
    options.dataDir = dir;
    {
        FakeShell shell(options);
        shell.request("pomo.snapshot");
        measure("idle", shell, seconds);
        shell.request("pomo.start", zent::JSONValue::object({{"workMin", 600}}));
        measure("running", shell, seconds);
    }
    std::filesystem::remove_all(dir);
    return 0;
}
