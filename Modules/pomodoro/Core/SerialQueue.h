#pragma once
// One worker thread that runs jobs one after another in the order they were posted. Phase
// announcements go through it so that a slow notification neither blocks the tick (the tray
// keeps counting) nor lets two announcements overtake each other.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace pomodoro {

class SerialQueue {
public:
    SerialQueue();
    ~SerialQueue();  // runs what is queued, then ends the worker
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> job);

private:
    void work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread worker_;
};

}  // namespace pomodoro
