#pragma once
// The POSIX record locks this process holds on a file, as the kernel lists them in /proc/locks.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace zent::testing {

// None when the file or the kernel's list cannot be read.
inline std::optional<int> locksHeldOn(const std::filesystem::path& file) {
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) return std::nullopt;
    std::ifstream in("/proc/locks");
    if (!in) return std::nullopt;
    const std::string suffix = ":" + std::to_string(info.st_ino);
    const std::string self = std::to_string(::getpid());
    int held = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, pid, device;
        fields >> number >> kind >> mode >> access >> pid >> device;
        if (kind == "POSIX" && pid == self && device.size() > suffix.size() &&
            device.compare(device.size() - suffix.size(), suffix.size(), suffix) == 0)
            ++held;
    }
    return held;
}

}  // namespace zent::testing
