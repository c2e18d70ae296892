#pragma once
// A HostLink whose channel writes into memory, so the link can be driven without a process.
#include "ZentModuleRuntime/HostLink.h"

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
    std::vector<int> endings;
    std::shared_ptr<zent::HostLink> link;

    // continueReading, when given, lets the reader run requests itself (see HostLink::Channel).
    explicit LinkRecorder(zent::WorkerPool::Limits requests = {},
                          std::size_t maxWaiting = zent::HostLink::defaultMaxWaiting,
                          std::function<bool()> continueReading = {}) {
        link = std::make_shared<zent::HostLink>(
            "clipboard", zent::HostLink::Channel{[this](std::string_view line) {
                                                     std::lock_guard guard(mutex);
                                                     written.push_back(zent::Frame::decode(line));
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
