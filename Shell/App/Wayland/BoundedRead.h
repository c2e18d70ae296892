#pragma once
// Reading what another program writes into a pipe, never longer than a deadline and never more
// than a cap: a copier that stalls or offers a huge copy costs its time-out and nothing else.
#include <chrono>
#include <cstddef>
#include <string>

namespace zent::shell {

struct BoundedRead {
    enum class End { complete, tooLarge, timedOut, failed };
    std::string bytes;
    End end = End::failed;
};

// Reads fd to its end; closes nothing.
BoundedRead readBounded(int fd, std::size_t cap, std::chrono::steady_clock::time_point deadline);

const char* describe(BoundedRead::End end);

}  // namespace zent::shell
