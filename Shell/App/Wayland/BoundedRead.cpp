/*
 * Collects a pipe's bytes into a string until the writer closes, the cap is passed or the deadline
 * runs out. Each round recomputes the time left, waits in poll for no longer than that, and reads
 * only after poll reports something.
 */
#include "Wayland/BoundedRead.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace zent::shell {

BoundedRead readBounded(int fd, std::size_t cap, std::chrono::steady_clock::time_point deadline) {
    BoundedRead result;
    char chunk[65536];
    for (;;) {
        // The cast drops fractions: with 0.9 ms left the count is 0 and the read ends as timed
        // out.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.end = BoundedRead::End::timedOut;
            return result;
        }
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // The result starts as End::failed, so the bare returns here and after read() report a
        // failure.
        if (ready < 0) return result;
        if (ready == 0) continue;  // the deadline check above ends it
        ssize_t got = read(fd, chunk, sizeof chunk);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got < 0) return result;
        if (got == 0) {
            result.end = BoundedRead::End::complete;
            return result;
        }
        // Checked before appending, so bytes never grows past the cap: with a cap of 256 and 200
        // held, 56 more are kept and 57 more discard everything.
        if (result.bytes.size() + static_cast<std::size_t>(got) > cap) {
            result.bytes.clear();
            result.end = BoundedRead::End::tooLarge;
            return result;
        }
        result.bytes.append(chunk, static_cast<std::size_t>(got));
    }
}

const char* describe(BoundedRead::End end) {
    switch (end) {
    case BoundedRead::End::complete: return "complete";
    case BoundedRead::End::tooLarge: return "larger than the cap";
    case BoundedRead::End::timedOut: return "not delivered in time";
    case BoundedRead::End::failed: return "read failed";
    }
    return "?";
}

}  // namespace zent::shell
