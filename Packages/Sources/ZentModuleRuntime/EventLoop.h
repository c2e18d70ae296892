#pragma once
// A backend's background work without threads of its own: timed passes and watched
// descriptors, served one at a time by one thread that sleeps in poll() between them. The
// process's shared loop is served by the runtime's main thread once the module is set up (see
// ModuleRuntime::run), so that a backend at idle keeps its main thread and its reader and
// nothing else; where no runtime serves it (tests, tools), it starts a thread of its own,
// named "periodic", with its first pass or watch.
//
// Timers run on the boot-time clock, which keeps counting while the machine is suspended: a
// pass due during a sleep runs at once after the wake, not a period later.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

namespace zent {

class EventLoop {
public:
    using Id = std::uint64_t;
    // Returns the pause before its next run.
    using Pass = std::function<std::chrono::milliseconds()>;
    // Gets poll()'s revents: POLLIN, POLLHUP, POLLERR ... It must read what is waiting (or
    // remove its watch): the watch is level-triggered.
    using OnReady = std::function<void(short events)>;

    // The process's loop; never destroyed.
    static EventLoop& shared();

    EventLoop();
    // Stops the loop's own thread, if it started one; a loop served by run() is stopped first.
    ~EventLoop();
    EventLoop(const EventLoop&) = delete;
    EventLoop& operator=(const EventLoop&) = delete;

    // Before the first pass or watch: no thread of its own is started, run() is called later
    // by the thread that will serve the loop (passes added meanwhile wait for it).
    void servedByCaller();
    // Serves the loop on the calling thread until stop().
    void run();
    void stop();
    bool onLoopThread() const;

    // Runs pass after firstDelay, then again after the pause each run returns. Passes run in
    // the order they fall due (in the order added on a tie).
    Id every(Pass pass, std::chrono::milliseconds firstDelay);
    // Makes a pass due now, whatever its schedule said.
    void runSoon(Id pass);
    // Calls onReady whenever the descriptor is readable, hung up or in error.
    Id watch(int fd, OnReady onReady);
    // Ends a pass or a watch; nothing of it is called afterwards, except from the loop thread
    // itself, where the call running now (this one's caller, maybe) finishes. From any other
    // thread it waits for a call of it that runs, so what it uses may go once this returns.
    void remove(Id id);

private:
    struct Timed {
        std::shared_ptr<Pass> pass;
        std::int64_t dueNs;
    };
    struct Watched {
        int fd;
        std::shared_ptr<OnReady> onReady;
    };

    void startOwnThreadLocked();
    void wake();
    // One round: the passes that are due, then one wait in poll() and the watches it found ready.
    void serveRound(std::unique_lock<std::mutex>& lock);
    void armTimer(std::int64_t dueNs);  // under mutex_
    void beginCall(std::unique_lock<std::mutex>& lock, Id id);
    void endCall(std::unique_lock<std::mutex>& lock);

    const int timer_;
    const int wake_;
    mutable std::mutex mutex_;
    std::condition_variable callEnded_;
    Id nextId_ = 1;
    std::map<Id, Timed> passes_;  // ids grow, so ties keep the order passes were added in
    std::map<Id, Watched> watches_;
    Id calling_ = 0;  // whose call runs on the loop thread now
    std::int64_t armedFor_ = -1;
    bool servedByCaller_ = false;
    bool stopping_ = false;
    std::thread::id loopThread_;
    std::thread ownThread_;
};

}  // namespace zent
