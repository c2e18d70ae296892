#pragma once
// A HostLink whose channel writes into memory, so the link can be driven without a process.
#include "ZentModuleRuntime/HostLink.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct LinkRecorder {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<zent::Frame> written;
    std::size_t writes = 0;  // calls of the channel's writeLine, each one or more lines
    std::vector<int> endings;
    std::shared_ptr<zent::HostLink> link;

    // continueReading, when given, lets the reader run requests itself (see HostLink::Channel).
    explicit LinkRecorder(zent::WorkerPool::Limits requests = {},
                          std::size_t maxWaiting = zent::HostLink::defaultMaxWaiting,
                          std::function<bool()> continueReading = {}) {
        link = std::make_shared<zent::HostLink>(
            "clipboard", zent::HostLink::Channel{[this](std::string_view line) {
                                                     std::lock_guard guard(mutex);
                                                     ++writes;
                                                     for (std::size_t start = 0; start <= line.size();) {
                                                         std::size_t end = std::min(line.find('\n', start), line.size());
                                                         written.push_back(zent::Frame::decode(line.substr(start, end - start)));
                                                         start = end + 1;
                                                     }
                                                     changed.notify_all();
                                                 },
                                                 [this](int status) {
                                                     std::lock_guard guard(mutex);
                                                     endings.push_back(status);
                                                     changed.notify_all();
                                                 },
                                                 std::move(continueReading)},
            requests, maxWaiting);
    }

    // Waits for at least n written frames and returns a copy.
    std::vector<zent::Frame> waitForFrames(std::size_t n, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        std::unique_lock lock(mutex);
        changed.wait_for(lock, timeout, [&] { return written.size() >= n; });
        return written;
    }
};
