#pragma once
// The one thread ("backend-io") that waits for every backend child of this process: their
// output pipes, their input pipes while lines wait to go out, their pidfds, and one timerfd
// set to the earliest deadline. It calls each owner back on this thread. So an idle shell
// keeps one sleeping thread for all its backends, and nothing wakes it but output, an exit, a
// pipe with room again or a deadline.
//
// Every watch is one-shot: once it has fired it stays quiet until its owner arms it again.
// An owner that cannot take more (another thread has the turn to read, its queue is full, the
// stream has ended) simply leaves it unarmed, and nothing spins.
#include <sys/epoll.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <unordered_map>
#include <utility>

namespace zent::shell {

class BackendIOLoop {
public:
    using Key = std::uint64_t;
    using Deadline = std::chrono::steady_clock::time_point;

    // What a watch or a timer calls, on the loop thread, never two at once.
    class Owner {
    public:
        // The watch with this tag (the owner's own) fired: EPOLLIN, EPOLLOUT, EPOLLHUP ...
        virtual void ready(int tag, std::uint32_t events) = 0;
        virtual void due(Key key) = 0;

    protected:
        ~Owner() = default;
    };

    // Started on first use; it lives as long as the program.
    static BackendIOLoop& shared();

    // Watches the descriptor, armed for `events` at once (0: not yet). Any thread.
    Key watch(int fd, std::uint32_t events, Owner& owner, int tag);
    // Arms a watch for the next time one of `events` holds (0: disarms it); nothing when the
    // watch has been dropped. Any thread.
    void arm(Key key, std::uint32_t events);
    // Calls owner.due(key) once the deadline has passed. Any thread.
    Key at(Deadline deadline, Owner& owner);
    // Ends a watch or a timer: nothing new is called for it, and the descriptor may be closed
    // once this returns. A call already running on the loop thread may still finish, so the
    // owner checks its own state there. Any thread, under any lock.
    void drop(Key key);
    // Drops every watch and timer of the owner and waits until no call of it runs: after it,
    // the owner may go. Never on the loop thread, nor under a lock the owner's calls take.
    void detach(Owner& owner);

    // A reader of some backend's output (on this thread or a caller's) took a chunk of `bytes`:
    // the memory that output leaves behind is kept until every backend has been quiet a while.
    void noteTraffic(std::size_t bytes) { traffic_.fetch_add(bytes, std::memory_order_relaxed); }

    bool onLoopThread() const { return std::this_thread::get_id() == loopThread_.load(std::memory_order_relaxed); }

private:
    BackendIOLoop();
    void run();
    void dispatch(Key key, std::uint32_t events);
    void runDueTimers();
    void rearmTimer();  // under mutex_

    struct Watch {
        int fd;
        Owner* owner;
        int tag;
    };
    struct Timer {
        Deadline deadline;
        Owner* owner;
    };

    int epoll_ = -1;
    int timer_ = -1;
    std::atomic<std::uint64_t> traffic_{0};
    std::mutex mutex_;
    std::condition_variable callEnded_;
    Key nextKey_ = 1;  // 0 stands for the timerfd in epoll's data
    std::unordered_map<Key, Watch> watches_;
    std::unordered_map<Key, Timer> timers_;
    std::set<std::pair<Deadline, Key>> schedule_;
    Deadline armedFor_ = Deadline::max();  // the timerfd's setting; max: disarmed
    Owner* calling_ = nullptr;             // whose call runs on the loop thread now
    std::atomic<std::thread::id> loopThread_{};
    std::thread thread_;
};

}  // namespace zent::shell
