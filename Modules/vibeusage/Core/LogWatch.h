#pragma once
// The one inotify descriptor through which the log trees are watched.
#include "vibeusage/Core/LogTree.h"

#include <initializer_list>

namespace vibeusage {

class LogWatch {
public:
    LogWatch();  // without inotify (none left, or none in the kernel) the trees are walked
    ~LogWatch();
    LogWatch(const LogWatch&) = delete;
    LogWatch& operator=(const LogWatch&) = delete;

    // Readable while events wait; -1 without inotify.
    int descriptor() const { return fd_; }

    // Reads the waiting events and hands each to the trees; true when a listing may differ.
    bool drain(std::initializer_list<LogTree*> trees);

private:
    int fd_;
};

}  // namespace vibeusage
