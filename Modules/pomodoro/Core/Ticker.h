#pragma once
// The engine's once-a-second step, run only while a timer needs it: a step says whether another
// one is due a period later, and the ticker's thread ends once none is. Anything that may
// change what the timer needs (a request, a wake from sleep) nudges the ticker, which then
// steps at once and starts its thread again if it had ended. An idle pomodoro thus keeps no
// thread and never wakes.
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace pomodoro {

class Ticker {
public:
    // Returns true when another step is due one period after this one ended.
    using Step = std::function<bool()>;

    Ticker(Step step, std::chrono::milliseconds period);
    // Waits for a step that is running; none runs afterwards.
    ~Ticker();
    Ticker(const Ticker&) = delete;
    Ticker& operator=(const Ticker&) = delete;

    // A step as soon as the one running (if any) has ended, whatever the schedule said.
    void nudge();
    // Whether the ticker holds a thread: a step is running or due.
    bool active() const;

private:
    void run();

    const Step step_;
    const std::chrono::milliseconds period_;
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool nudged_ = false;
    bool active_ = false;
    bool stopping_ = false;
};

}  // namespace pomodoro
