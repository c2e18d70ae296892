/*
 * One detached thread waits in epoll for the descriptors of all owners and for a single timerfd
 * that serves their deadlines, and calls an owner's ready or due when something happens. Owners
 * register through watch or at and get a key, which is also what epoll hands back. A watch reports
 * once and then stays silent until arm is called. mutex_ guards the maps, the schedule and
 * calling_, but is released during calls to owners; detach relies on calling_ and callEnded_ to
 * wait for such a call to end.
 */
#include "ShellCore/BackendIOLoop.h"

#include "ZentProto/MemoryRelease.h"

#include <pthread.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace zent::shell {
namespace {

// Marks the timerfd's events in run, so no watch may ever get this key.
constexpr BackendIOLoop::Key timerKey = 0;

}  // namespace

BackendIOLoop& BackendIOLoop::shared() {
    // Never destroyed: backends may still be stopped while the program's statics go away.
    static BackendIOLoop* loop = new BackendIOLoop;
    return *loop;
}

BackendIOLoop::BackendIOLoop() {
    epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epoll_ < 0) throw std::system_error(errno, std::generic_category(), "epoll_create1");
    timer_ = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.u64 = timerKey;
    if (timer_ < 0 || ::epoll_ctl(epoll_, EPOLL_CTL_ADD, timer_, &event) != 0) {
        // Saved before the close calls, which may overwrite errno.
        int error = errno;
        ::close(epoll_);
        if (timer_ >= 0) ::close(timer_);
        throw std::system_error(error, std::generic_category(), "timerfd");
    }
    // Started last, as run needs both descriptors. Nothing joins the thread, so the object has to
    // outlive it.
    thread_ = std::thread([this] { run(); });
    thread_.detach();
}

BackendIOLoop::Key BackendIOLoop::watch(int fd, std::uint32_t events, Owner& owner, int tag) {
    std::lock_guard guard(mutex_);
    // Keys count up and are not reused: an event already fetched for a dropped watch cannot reach
    // a newer one that got the same descriptor number.
    Key key = nextKey_++;
    epoll_event event{};
    event.events = events | EPOLLONESHOT;
    event.data.u64 = key;
    // The mutex is held until the watch is stored, so an event that arrives at once makes dispatch
    // wait and then find it.
    if (::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event) != 0)
        throw std::system_error(errno, std::generic_category(), "epoll_ctl");
    watches_.emplace(key, Watch{fd, &owner, tag});
    return key;
}

void BackendIOLoop::arm(Key key, std::uint32_t events) {
    std::lock_guard guard(mutex_);
    auto it = watches_.find(key);
    if (it == watches_.end()) return;
    epoll_event event{};
    event.events = events | EPOLLONESHOT;
    event.data.u64 = key;
    // The descriptor is open while its watch is (drop comes before close), and it was added
    // here: a change cannot fail.
    ::epoll_ctl(epoll_, EPOLL_CTL_MOD, it->second.fd, &event);
}

BackendIOLoop::Key BackendIOLoop::at(Deadline deadline, Owner& owner) {
    std::lock_guard guard(mutex_);
    Key key = nextKey_++;
    timers_.emplace(key, Timer{deadline, &owner});
    // Ordered by deadline, then key, so timers with equal deadlines stay separate entries.
    schedule_.emplace(deadline, key);
    rearmTimer();
    return key;
}

// Does not wait: a call to the owner that has already begun may still be running on return. An
// unknown key, or that of a timer that has fired, is ignored.
void BackendIOLoop::drop(Key key) {
    std::lock_guard guard(mutex_);
    if (auto it = watches_.find(key); it != watches_.end()) {
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->second.fd, nullptr);
        watches_.erase(it);
    } else if (auto timer = timers_.find(key); timer != timers_.end()) {
        schedule_.erase({timer->second.deadline, key});
        timers_.erase(timer);
        rearmTimer();
    }
}

// Once this returns, no call to the owner is running, so it can be destroyed. The sweep happens
// once, before the wait, so the call being waited for must not register anything new. On the loop
// thread it would wait for itself.
void BackendIOLoop::detach(Owner& owner) {
    assert(!onLoopThread());
    std::unique_lock lock(mutex_);
    for (auto it = watches_.begin(); it != watches_.end();) {
        if (it->second.owner == &owner) {
            ::epoll_ctl(epoll_, EPOLL_CTL_DEL, it->second.fd, nullptr);
            it = watches_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = timers_.begin(); it != timers_.end();) {
        if (it->second.owner == &owner) {
            schedule_.erase({it->second.deadline, it->first});
            it = timers_.erase(it);
        } else {
            ++it;
        }
    }
    rearmTimer();
    callEnded_.wait(lock, [&] { return calling_ != &owner; });
}

// The caller holds mutex_. The kernel is only told when the earliest deadline changes.
void BackendIOLoop::rearmTimer() {
    Deadline next = schedule_.empty() ? Deadline::max() : schedule_.begin()->first;
    if (next == armedFor_) return;
    itimerspec setting{};  // all zero: disarmed
    if (next != Deadline::max()) {
        auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch()).count();
        if (ns <= 0) ns = 1;  // zero would disarm it
        // For example, 2500000000 ns becomes 2 s and 500000000 ns.
        setting.it_value = {static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
    }
    // steady_clock is CLOCK_MONOTONIC, the timerfd's clock.
    ::timerfd_settime(timer_, TFD_TIMER_ABSTIME, &setting, nullptr);
    armedFor_ = next;
}

void BackendIOLoop::run() {
    loopThread_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    ::pthread_setname_np(::pthread_self(), "backend-io");
    // The memory backends' output left behind goes back once all of them have been quiet a
    // while: one look for all, not one wake-up per backend. The system monitor's tray texts
    // every two seconds leave next to nothing behind: small output adds up until it is worth
    // the wake-up.
    QuietRelease release(64 * 1024);
    std::uint64_t trafficSeen = traffic_.load(std::memory_order_relaxed);
    Deadline quietAt{};
    epoll_event events[64];
    for (;;) {
        int timeoutMs = -1;
        if (std::uint64_t traffic = traffic_.load(std::memory_order_relaxed); traffic != trafficSeen) {
            release.traffic(traffic - trafficSeen);
            trafficSeen = traffic;
            quietAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(release.waitMs());
        }
        if (release.waitMs() >= 0) {
            // Rounded up so that the wait does not end early: 0.4 ms left gives 1, not 0.
            auto left = std::chrono::ceil<std::chrono::milliseconds>(quietAt - std::chrono::steady_clock::now());
            timeoutMs = static_cast<int>(std::max<std::int64_t>(0, left.count()));
        }
        int count = ::epoll_wait(epoll_, events, 64, timeoutMs);
        if (count < 0) {
            if (errno == EINTR) continue;
            std::fprintf(stderr, "zent-shell: backend I/O: epoll_wait: %s\n", std::strerror(errno));
            std::abort();  // no backend could be heard again
        }
        if (count == 0) {
            // Traffic counted during the wait means it was not quiet; the next pass then moves
            // quietAt on.
            if (traffic_.load(std::memory_order_relaxed) == trafficSeen) release.quiet();
            continue;
        }
        for (int i = 0; i < count; ++i) {
            if (events[i].data.u64 == timerKey)
                runDueTimers();
            else
                dispatch(events[i].data.u64, events[i].events);
        }
    }
}

void BackendIOLoop::dispatch(Key key, std::uint32_t events) {
    Owner* owner;
    int tag;
    {
        std::lock_guard guard(mutex_);
        auto it = watches_.find(key);
        if (it == watches_.end()) return;  // dropped after epoll_wait reported it
        owner = it->second.owner;
        tag = it->second.tag;
        // Set under the same lock as the lookup: detach either removes the watch first or sees
        // this call and waits.
        calling_ = owner;
    }
    // Called without the lock, so the owner can use arm, watch, at or drop from here.
    owner->ready(tag, events);
    {
        std::lock_guard guard(mutex_);
        calling_ = nullptr;
    }
    callEnded_.notify_all();
}

void BackendIOLoop::runDueTimers() {
    // Reading clears the expiry; unread, epoll would report the timer again at once.
    std::uint64_t expirations;
    (void)!::read(timer_, &expirations, sizeof expirations);
    {
        std::lock_guard guard(mutex_);
        armedFor_ = Deadline::max();  // it has fired: the kernel holds no setting now
    }
    for (;;) {
        Owner* owner;
        Key key;
        {
            std::lock_guard guard(mutex_);
            // The clock and the schedule are looked at afresh each pass, as the last call may have
            // taken time or changed timers.
            if (schedule_.empty() || schedule_.begin()->first > std::chrono::steady_clock::now()) {
                rearmTimer();
                return;
            }
            key = schedule_.begin()->second;
            schedule_.erase(schedule_.begin());
            auto timer = timers_.find(key);
            owner = timer->second.owner;
            // Removed before the call: a timer fires once, and due can set the next one with at.
            timers_.erase(timer);
            calling_ = owner;
        }
        owner->due(key);
        {
            std::lock_guard guard(mutex_);
            calling_ = nullptr;
        }
        callEnded_.notify_all();
    }
}

}  // namespace zent::shell
