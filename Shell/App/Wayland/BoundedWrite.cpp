/*
 * Hands one string to a reading program through a file descriptor, on a detached thread that owns
 * the descriptor and shares ownership of the bytes. The caller gets control back at once and
 * learns nothing of the outcome; a cut-short write is only logged.
 */
#include "Wayland/BoundedWrite.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <iostream>
#include <thread>

namespace zent::shell {
namespace {

bool writeBounded(int fd, const std::string& bytes, std::chrono::steady_clock::time_point deadline) {
    // poll promises only some room, so a blocking write of the whole rest could outlast the
    // deadline.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::size_t done = 0;
    while (done < bytes.size()) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd p{fd, POLLOUT, 0};
        int ready = poll(&p, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno != EINTR) return false;
        // Covers both a time-out and an interrupted poll; the loop's head then decides whether
        // time is left.
        if (ready <= 0) continue;
        ssize_t put = write(fd, bytes.data() + done, bytes.size() - done);
        if (put < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (put < 0) return false;  // the reader went away (EPIPE): its business
        done += static_cast<std::size_t>(put);
    }
    return true;
}

}  // namespace

void serveDetached(int fd, std::shared_ptr<const std::string> bytes, std::chrono::milliseconds deadline) {
    // The end time is fixed at the call, so a slow thread start counts against it.
    std::thread([fd, bytes = std::move(bytes), end = std::chrono::steady_clock::now() + deadline] {
        // A reader that leaves early must cost an EPIPE here, not the process.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        // The mask holds for this thread alone.
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        if (!writeBounded(fd, *bytes, end)) std::cerr << "zent-shell: clipboard: a program's read of our copy was cut short\n";
        close(fd);
    }).detach();
}

}  // namespace zent::shell
