#pragma once
// Which shared libraries this process has mapped right now (/proc/self/maps): what a library
// opened only for a piece of work leaves behind.
#include <fstream>
#include <string>

namespace zent::testing {

// Whether a library whose file name begins with prefix ("libcurl.so") is mapped.
inline bool libraryMapped(const std::string& prefix) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        const auto slash = line.rfind('/');
        if (slash != std::string::npos && line.compare(slash + 1, prefix.size(), prefix) == 0) return true;
    }
    return false;
}

}  // namespace zent::testing
