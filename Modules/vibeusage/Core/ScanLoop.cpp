/*
 * Runs the scan callback from a one-shot timer whose descriptor the owner waits on. scanWithin
 * sets the deadline, fire consumes the expiry and scans, and a scan that asks for another gets one
 * after the pause. dueNs_ mirrors the armed deadline, with -1 for none.
 */
#include "vibeusage/Core/ScanLoop.h"

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vibeusage {
namespace {

// Deadlines are absolute, so the timer and nowNs must use the same clock; both get it here.
clockid_t bootClock() {
    timespec probe{};
    return ::clock_gettime(CLOCK_BOOTTIME, &probe) == 0 ? CLOCK_BOOTTIME : CLOCK_MONOTONIC;
}

std::int64_t nowNs(clockid_t clock) {
    timespec now{};
    ::clock_gettime(clock, &now);
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

std::int64_t toNs(std::chrono::milliseconds duration) {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(duration).count();
}

}  // namespace

ScanLoop::ScanLoop(std::function<bool()> scan, std::chrono::milliseconds pause)
    : scan_(std::move(scan)), pause_(pause), timer_(::timerfd_create(bootClock(), TFD_CLOEXEC | TFD_NONBLOCK)) {
    if (timer_ < 0) throw std::runtime_error(std::string("vibeusage: no timer: ") + std::strerror(errno));
}

ScanLoop::~ScanLoop() { ::close(timer_); }

void ScanLoop::setDue(std::int64_t dueNs) {
    dueNs_ = dueNs;
    itimerspec deadline{};
    // A zero value would disarm the timer: a scan due now is due at the first nanosecond.
    const std::int64_t at = dueNs < 0 ? 0 : std::max<std::int64_t>(dueNs, 1);
    // 2,500,000,000 ns becomes 2 s and 500,000,000 ns; all zeros disarm the timer.
    deadline.it_value = timespec{static_cast<time_t>(at / 1'000'000'000), static_cast<long>(at % 1'000'000'000)};
    ::timerfd_settime(timer_, TFD_TIMER_ABSTIME, &deadline, nullptr);
}

void ScanLoop::scanWithin(std::chrono::milliseconds delay) {
    const std::int64_t due = nowNs(bootClock()) + toNs(delay);
    // Only an earlier time replaces the one set, so repeated changes cannot keep pushing a scan
    // back.
    if (dueNs_ < 0 || due < dueNs_) setDue(due);
}

void ScanLoop::fire() {
    std::uint64_t expirations = 0;
    if (::read(timer_, &expirations, sizeof expirations) < 0 && errno == EAGAIN) return;  // set anew meanwhile
    // Cleared before the scan, or the deadline just passed would count as sooner and block any new
    // one.
    dueNs_ = -1;
    const bool again = scan_();
    // Changes reported during the scan set a sooner time themselves.
    if (again) scanWithin(pause_);
}

}  // namespace vibeusage
