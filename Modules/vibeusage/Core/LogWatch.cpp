/*
 * Owns one non-blocking inotify descriptor, empties it when asked and offers each event to the
 * given trees, which judge whether it matters to them.
 */
#include "vibeusage/Core/LogWatch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

namespace vibeusage {

LogWatch::LogWatch() : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ < 0) std::cerr << "vibeusage: no inotify (" << std::strerror(errno) << "), the logs are listed at every scan\n";
}

LogWatch::~LogWatch() {
    if (fd_ >= 0) ::close(fd_);
}

bool LogWatch::drain(std::initializer_list<LogTree*> trees) {
    if (fd_ < 0) return false;
    bool relevant = false;
    // The kernel hands over whole events only, so none is split between two reads; the alignment
    // makes the cast below valid.
    alignas(inotify_event) char buffer[16 << 10];
    for (;;) {
        const ssize_t got = ::read(fd_, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;  // EAGAIN: all read
        for (ssize_t at = 0; at < got;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            // Every tree sees every event: a folder on the way to two roots is watched once.
            for (LogTree* tree : trees) relevant = tree->take(*event) || relevant;
            // Events vary in length: len counts the name with its padding and is 0 when there is
            // none.
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    return relevant;
}

}  // namespace vibeusage
