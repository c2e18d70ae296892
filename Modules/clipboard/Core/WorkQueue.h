#pragma once
// One background thread that runs jobs one after another, in the order posted. Image work
// goes through such queues so that a burst of copies never becomes a burst of threads.
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace clipboard {

class WorkQueue {
public:
    struct Options {
        // Added to the thread's nice value: background work yields to request handling.
        int niceness = 10;
        // After this long without a job, onIdle runs once on the worker thread.
        std::chrono::milliseconds idleAfter{0};
        std::function<void()> onIdle;
    };

    explicit WorkQueue(Options options);
    WorkQueue() : WorkQueue(Options{}) {}
    // Finishes the running job; jobs still waiting are dropped.
    ~WorkQueue();
    WorkQueue(const WorkQueue&) = delete;
    WorkQueue& operator=(const WorkQueue&) = delete;

    void post(std::function<void()> job);
    // Blocks until every job posted so far has run (for tests and orderly shutdown).
    void waitIdle();

private:
    void loop();

    Options options_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace clipboard
