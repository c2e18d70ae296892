#pragma once
// Polls a condition of another process's making (a file, a pasteboard), which no clock can fake.
#include <chrono>
#include <thread>

namespace zent::shell {

template <class F>
bool waitUntil(F condition, std::chrono::milliseconds timeout) {
    auto end = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < end) {
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return condition();
}

}  // namespace zent::shell
