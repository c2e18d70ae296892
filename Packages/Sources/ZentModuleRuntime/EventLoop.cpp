/*
 * Serves timed passes and watched descriptors on one thread, which calls them with mutex_
 * released. Each round runs the passes that are due, arms one timer for the earliest of the rest
 * and sleeps in poll() on that timer, an eventfd and the watched descriptors. Other threads change
 * the maps under mutex_ and write to the eventfd when the sleeping loop must look again. calling_
 * names the call in progress, which lets remove() wait for its end.
 */
#include "ZentModuleRuntime/EventLoop.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace zent {
namespace {

clockid_t bootClock() {
    static const clockid_t clock = [] {
        timespec probe{};
        // Kernels without a boot-time clock still give a steady one.
        return ::clock_gettime(CLOCK_BOOTTIME, &probe) == 0 ? CLOCK_BOOTTIME : CLOCK_MONOTONIC;
    }();
    return clock;
}

std::int64_t nowNs() {
    timespec now{};
    ::clock_gettime(bootClock(), &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::int64_t toNs(std::chrono::milliseconds duration) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
}

int checked(int fd, const char* what) {
    if (fd < 0) throw std::runtime_error(std::string("event loop: ") + what + ": " + std::strerror(errno));
    return fd;
}

}  // namespace

EventLoop& EventLoop::shared() {
    // Never destroyed: its thread, or the main thread, serves it until the process ends.
    static auto* loop = new EventLoop;
    return *loop;
}

EventLoop::EventLoop()
    : timer_(checked(::timerfd_create(bootClock(), TFD_CLOEXEC | TFD_NONBLOCK), "timerfd")),
      wake_(checked(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK), "eventfd")) {}

EventLoop::~EventLoop() {
    // The thread must have ended before the descriptors it polls are closed.
    stop();
    if (ownThread_.joinable()) ownThread_.join();
    ::close(timer_);
    ::close(wake_);
}

void EventLoop::servedByCaller() {
    std::lock_guard guard(mutex_);
    servedByCaller_ = true;
}

void EventLoop::startOwnThreadLocked() {
    if (servedByCaller_ || ownThread_.joinable()) return;
    // The caller holds mutex_, which run() takes first, so the new thread begins serving once the
    // caller lets go.
    ownThread_ = std::thread([this] {
        ::pthread_setname_np(::pthread_self(), "periodic");
        run();
    });
}

bool EventLoop::onLoopThread() const {
    std::lock_guard guard(mutex_);
    return loopThread_ == std::this_thread::get_id();
}

void EventLoop::wake() {
    std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);  // a counter that cannot overflow in practice
}

// Takes effect after the call in progress, if there is one; the wake ends a sleep in poll().
void EventLoop::stop() {
    std::lock_guard guard(mutex_);
    stopping_ = true;
    wake();
}

EventLoop::Id EventLoop::every(Pass pass, std::chrono::milliseconds firstDelay) {
    std::lock_guard guard(mutex_);
    const Id id = nextId_++;
    passes_.emplace(id, Timed{std::make_shared<Pass>(std::move(pass)), nowNs() + toNs(firstDelay)});
    startOwnThreadLocked();
    // It may fall due before the deadline the loop sleeps towards.
    if (loopThread_ != std::this_thread::get_id()) wake();
    return id;
}

void EventLoop::runSoon(Id id) {
    std::lock_guard guard(mutex_);
    auto it = passes_.find(id);
    if (it == passes_.end()) return;
    // Passes that are overdue for longer still run before this one.
    it->second.dueNs = nowNs();
    if (loopThread_ != std::this_thread::get_id()) wake();
}

EventLoop::Id EventLoop::watch(int fd, OnReady onReady) {
    std::lock_guard guard(mutex_);
    const Id id = nextId_++;
    watches_.emplace(id, Watched{fd, std::make_shared<OnReady>(std::move(onReady))});
    startOwnThreadLocked();
    if (loopThread_ != std::this_thread::get_id()) wake();
    return id;
}

void EventLoop::remove(Id id) {
    if (id == 0) return;  // no pass or watch has it: it stands for "none"
    std::unique_lock lock(mutex_);
    // Erasing a pass needs no wake: at worst the timer fires once for nothing and the next round
    // sets it anew.
    passes_.erase(id);
    if (watches_.erase(id) > 0 && loopThread_ != std::this_thread::get_id()) wake();  // no longer polled
    // The loop thread must not wait here, since it would wait for its own call to end. Ids are not
    // reused, so once calling_ differs, this id cannot be called again.
    if (loopThread_ != std::this_thread::get_id()) callEnded_.wait(lock, [&] { return calling_ != id; });
}

void EventLoop::run() {
    std::unique_lock lock(mutex_);
    loopThread_ = std::this_thread::get_id();
    while (!stopping_) serveRound(lock);
    loopThread_ = std::thread::id();
}

void EventLoop::beginCall(std::unique_lock<std::mutex>& lock, Id id) {
    calling_ = id;
    lock.unlock();
}

void EventLoop::endCall(std::unique_lock<std::mutex>& lock) {
    lock.lock();
    calling_ = 0;
    callEnded_.notify_all();
}

// A negative dueNs disarms the timer. A deadline of 2'500'000'000 becomes 2 s and 500'000'000 ns
// on the boot clock.
void EventLoop::armTimer(std::int64_t dueNs) {
    if (dueNs == armedFor_) return;
    itimerspec setting{};  // all zero: disarmed
    if (dueNs >= 0) {
        const std::int64_t at = dueNs > 0 ? dueNs : 1;  // zero would disarm it
        setting.it_value = timespec{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
    }
    ::timerfd_settime(timer_, TFD_TIMER_ABSTIME, &setting, nullptr);
    armedFor_ = dueNs;
}

void EventLoop::serveRound(std::unique_lock<std::mutex>& lock) {
    for (;;) {
        // Searched afresh after each call, because the maps may have changed while the lock was
        // released.
        auto next = passes_.end();
        for (auto it = passes_.begin(); it != passes_.end(); ++it)
            if (next == passes_.end() || it->second.dueNs < next->second.dueNs) next = it;
        if (next == passes_.end() || next->second.dueNs > nowNs()) {
            armTimer(next == passes_.end() ? -1 : next->second.dueNs);
            break;
        }
        const Id id = next->first;
        std::shared_ptr<Pass> pass = next->second.pass;  // it may be removed while it runs
        beginCall(lock, id);
        const std::chrono::milliseconds pause = (*pass)();
        endCall(lock);
        // The pass may have been removed during its call, so it is looked up again. The pause
        // counts from the end of the call: one that ends at 5 s and returns 1000 ms is due at 6 s.
        if (auto again = passes_.find(id); again != passes_.end()) again->second.dueNs = nowNs() + toNs(pause);
        if (stopping_) return;
    }

    // The first two slots are fixed, so the watch ids[i] belongs to fds[i + 2].
    std::vector<pollfd> fds{{timer_, POLLIN, 0}, {wake_, POLLIN, 0}};
    std::vector<Id> ids;
    for (const auto& [id, watched] : watches_) {
        fds.push_back({watched.fd, POLLIN, 0});
        ids.push_back(id);
    }
    // A wake written between this unlock and poll() is not lost: the eventfd stays readable until
    // it is read, and poll() returns at once.
    lock.unlock();
    const int ready = ::poll(fds.data(), fds.size(), -1);
    std::uint64_t count = 0;
    // Reading clears the timer and the eventfd; left unread, they would make each later poll()
    // return immediately.
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) (void)!::read(timer_, &count, sizeof count);
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) (void)!::read(wake_, &count, sizeof count);
    lock.lock();
    // Otherwise armTimer() would take a request for the same deadline as already set and skip it.
    if (ready > 0 && (fds[0].revents & POLLIN) != 0) armedFor_ = -1;  // spent: the kernel holds no setting now
    if (ready <= 0) return;  // EINTR
    for (std::size_t i = 0; i < ids.size() && !stopping_; ++i) {
        if (fds[i + 2].revents == 0) continue;
        auto it = watches_.find(ids[i]);
        if (it == watches_.end()) continue;  // removed meanwhile
        // Holds the function alive should the watch be removed during its own call.
        std::shared_ptr<OnReady> onReady = it->second.onReady;
        beginCall(lock, ids[i]);
        (*onReady)(fds[i + 2].revents);
        endCall(lock);
    }
}

}  // namespace zent
