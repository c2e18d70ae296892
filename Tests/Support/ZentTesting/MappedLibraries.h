#pragma once
// Which files a process has mapped right now (/proc/PID/maps): what a library opened only for a
// piece of work leaves behind, or whether a backend loaded it at all.
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>

namespace zent::testing {

// Whether a file whose path contains `name` is mapped into process `pid`.
inline bool mapsFile(pid_t pid, std::string_view name) {
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    if (!maps) throw std::runtime_error("cannot read the maps of process " + std::to_string(pid));
    for (std::string line; std::getline(maps, line);) {
        // The path is the last field, after the inode.
        const std::size_t slash = line.find('/');
        if (slash != std::string::npos && std::string_view(line).substr(slash).find(name) != std::string_view::npos) return true;
    }
    return false;
}

// Whether a library whose file name begins with prefix ("libcurl.so") is mapped into this process.
inline bool libraryMapped(const std::string& prefix) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

}  // namespace zent::testing
