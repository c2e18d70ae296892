#include "ZentKit/WallClockAlarm.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstdint>
#include <system_error>
#include <sys/timerfd.h>
#include <unistd.h>

namespace zent {

WallClockAlarm::WallClockAlarm(std::int64_t epochMs, std::function<void()> fire, std::function<void()> clockSet,
                               TimerCreator createTimer, QObject* parent)
    : QObject(parent), fire_(std::move(fire)), clockSet_(std::move(clockSet)) {
    fd_ = (createTimer ? createTimer : timerfd_create)(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "timerfd_create");
    itimerspec when{};
    when.it_value.tv_sec = static_cast<time_t>(epochMs / 1000);
    when.it_value.tv_nsec = static_cast<long>(epochMs % 1000) * 1'000'000;
    // An absolute CLOCK_REALTIME timer keeps its instant across suspend; CANCEL_ON_SET makes a
    // settimeofday (or a large NTP step) end the wait with ECANCELED.
    if (timerfd_settime(fd_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &when, nullptr) != 0) {
        int error = errno;
        ::close(fd_);
        throw std::system_error(error, std::generic_category(), "timerfd_settime");
    }
    notifier_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { ready(); });
}

WallClockAlarm::~WallClockAlarm() {
    if (notifier_) notifier_->setEnabled(false);
    if (fd_ >= 0) ::close(fd_);
}

void WallClockAlarm::disarm() {
    if (notifier_) notifier_->setEnabled(false);
    fire_ = nullptr;
    clockSet_ = nullptr;
}

void WallClockAlarm::ready() {
    std::uint64_t expirations = 0;
    ssize_t got = ::read(fd_, &expirations, sizeof expirations);
    if (got < 0 && errno == EAGAIN) return;  // woken without an expiry; keep waiting
    const bool set = got < 0 && errno == ECANCELED;
    notifier_->setEnabled(false);
    // One shot, and the callback may destroy this alarm: nothing of it is touched afterwards.
    auto run = std::move(set ? clockSet_ : fire_);
    fire_ = nullptr;
    clockSet_ = nullptr;
    if (run) run();
}

}  // namespace zent
