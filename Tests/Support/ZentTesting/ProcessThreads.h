#pragma once
// How many threads another process holds right now (its entries under /proc/<pid>/task): what
// a backend keeps while it sits idle.
#include <sys/types.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <system_error>

namespace zent::testing {

inline std::size_t threadCount(pid_t pid) {
    std::size_t count = 0;
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/" + std::to_string(pid) + "/task", error), end;
         !error && it != end; it.increment(error))
        ++count;
    return count;
}

}  // namespace zent::testing
