#pragma once
// Polls a condition of another process's making (a backend's state seen through its answers),
// which no clock of the test can fake, until it holds or the deadline passes.
#include <chrono>
#include <thread>

namespace zent::testing {

template <class F>
bool waitUntil(F condition, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

}  // namespace zent::testing
