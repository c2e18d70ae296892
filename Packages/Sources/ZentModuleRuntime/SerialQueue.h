#pragma once
// One background thread that runs jobs one after another, in the order posted: a burst of
// work never becomes a burst of threads, and two jobs never overtake each other. The thread
// exists only while jobs wait or run, so an idle queue costs none.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zent {

class SerialQueue {
public:
    // What the destructor does with jobs that have not started.
    enum class Pending { drop, finish };

    struct Options {
        // Added to the worker's nice value, so that background work yields to request handling.
        int niceness = 0;
        Pending atDestruction = Pending::drop;
        // The worker's thread name (at most 15 bytes).
        const char* name = "queue";
    };

    explicit SerialQueue(Options options);
    SerialQueue() : SerialQueue(Options{}) {}
    // Waits for the running job, then drops or runs the rest as the options say.
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void post(std::function<void()> job);
    // Blocks until every job posted so far has run (for tests and orderly shutdown).
    void waitIdle();
    // Whether a worker thread exists now.
    bool working();

private:
    void loop();

    Options options_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::function<void()>> jobs_;
    bool running_ = false;
    bool working_ = false;  // a worker exists and will take what is posted
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace zent
