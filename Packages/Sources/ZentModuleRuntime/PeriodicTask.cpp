#include "ZentModuleRuntime/PeriodicTask.h"

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace zent {
namespace {

using Nanoseconds = std::int64_t;

clockid_t bootClock() {
    static const clockid_t clock = [] {
        timespec probe{};
        // Kernels without a boot-time clock still give a steady one.
        return clock_gettime(CLOCK_BOOTTIME, &probe) == 0 ? CLOCK_BOOTTIME : CLOCK_MONOTONIC;
    }();
    return clock;
}

Nanoseconds nowNs() {
    timespec now{};
    clock_gettime(bootClock(), &now);
    return Nanoseconds(now.tv_sec) * 1000000000 + now.tv_nsec;
}

timespec toTimespec(Nanoseconds ns) {
    return timespec{static_cast<time_t>(ns / 1000000000), static_cast<long>(ns % 1000000000)};
}

Nanoseconds toNs(std::chrono::milliseconds duration) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
}

// The process's one timer thread and the passes it serves. Never destroyed: the thread runs
// until the process ends.
class Scheduler {
public:
    static Scheduler& shared() {
        static auto* scheduler = new Scheduler();
        return *scheduler;
    }

    void add(std::function<std::chrono::milliseconds()> pass, std::chrono::milliseconds firstDelay) {
        std::lock_guard guard(mutex_);
        tasks_.push_back({std::move(pass), nowNs() + toNs(firstDelay)});
        if (!started_) {
            started_ = true;
            std::thread([this] { loop(); }).detach();
        }
        std::uint64_t one = 1;
        // A pass due sooner than the timer's deadline: the thread sets the timer anew.
        if (::write(wake_, &one, sizeof one) < 0) std::cerr << "periodic: cannot wake the timer thread\n";
    }

private:
    struct Task {
        std::function<std::chrono::milliseconds()> pass;
        Nanoseconds due;
    };

    Scheduler()
        : timer_(::timerfd_create(bootClock(), TFD_CLOEXEC | TFD_NONBLOCK)),
          wake_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
        if (timer_ < 0 || wake_ < 0) throw std::runtime_error(std::string("periodic: ") + std::strerror(errno));
    }

    void loop() {
        pthread_setname_np(pthread_self(), "periodic");
        for (;;) {
            std::unique_lock lock(mutex_);
            std::size_t next = 0;
            for (std::size_t i = 1; i < tasks_.size(); ++i)
                if (tasks_[i].due < tasks_[next].due) next = i;
            Nanoseconds due = tasks_[next].due;
            if (due <= nowNs()) {
                auto pass = tasks_[next].pass;
                lock.unlock();
                Nanoseconds pause = toNs(pass());
                lock.lock();
                tasks_[next].due = nowNs() + pause;
                continue;
            }
            lock.unlock();
            waitUntil(due);
        }
    }

    // Until the deadline or until a pass is added, whichever comes first.
    void waitUntil(Nanoseconds due) {
        itimerspec deadline{};
        deadline.it_value = toTimespec(due);
        ::timerfd_settime(timer_, TFD_TIMER_ABSTIME, &deadline, nullptr);
        pollfd fds[2] = {{timer_, POLLIN, 0}, {wake_, POLLIN, 0}};
        while (::poll(fds, 2, -1) < 0 && errno == EINTR) {
        }
        std::uint64_t count = 0;
        if (fds[0].revents & POLLIN) (void)!::read(timer_, &count, sizeof count);
        if (fds[1].revents & POLLIN) (void)!::read(wake_, &count, sizeof count);
    }

    const int timer_;
    const int wake_;
    std::mutex mutex_;
    std::vector<Task> tasks_;  // only added to, so an index stays valid while a pass runs
    bool started_ = false;
};

}  // namespace

void sleepOnBootClock(std::chrono::milliseconds duration) {
    // An absolute deadline, so that a signal cannot stretch or shorten the sleep.
    timespec deadline = toTimespec(nowNs() + toNs(duration));
    while (clock_nanosleep(bootClock(), TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void startPeriodicPaced(std::function<std::chrono::milliseconds()> pass, std::chrono::milliseconds firstDelay) {
    Scheduler::shared().add(std::move(pass), firstDelay);
}

void startPeriodic(std::function<void()> pass, std::chrono::milliseconds pause) {
    startPeriodicPaced(
        [pass = std::move(pass), pause] {
            pass();
            return pause;
        },
        std::chrono::milliseconds(0));
}

}  // namespace zent
