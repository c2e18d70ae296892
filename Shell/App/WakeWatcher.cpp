#include "WakeWatcher.h"

#include <QDBusConnection>
#include <QSocketNotifier>

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <iostream>

namespace zent::shell {
namespace {

// Where the kernel cannot tell of clock sets: often enough that "today" follows within a poll
// even where nothing signals a resume.
constexpr int pollMs = 15'000;

}  // namespace

WakeWatcher::WakeWatcher(std::function<void(const char*)> wake, QObject* parent)
    : QObject(parent), wake_(std::move(wake)), detector_(ClockSample::now()) {
    QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected() ||
        !bus.connect("org.freedesktop.login1", "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                     "PrepareForSleep", this, SLOT(prepareForSleep(bool))))
        std::cerr << "zent-shell: no logind on the system bus; resumes are found by the clocks alone\n";
    armClockSetTimer();
    // The kernel cancels that timer on every setting of the wall clock, and a resume from
    // suspend counts as one: with it, nothing needs a look at the clocks on a timer.
    if (clockSetFD_ >= 0) return;
    connect(&poll_, &QTimer::timeout, this, [this] { look(); });
    poll_.start(pollMs);
}

WakeWatcher::~WakeWatcher() {
    if (clockSetFD_ >= 0) ::close(clockSetFD_);
}

void WakeWatcher::armClockSetTimer() {
    clockSetFD_ = ::timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (clockSetFD_ < 0) return;  // the poll still sees a set clock, later
    // An absolute timer far away, cancelled by the kernel whenever the wall clock is set.
    itimerspec far{};
    far.it_value.tv_sec = INT32_MAX;
    if (::timerfd_settime(clockSetFD_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr) != 0) {
        ::close(clockSetFD_);
        clockSetFD_ = -1;
        return;
    }
    clockSet_ = new QSocketNotifier(clockSetFD_, QSocketNotifier::Read, this);
    connect(clockSet_, &QSocketNotifier::activated, this, [this] {
        std::uint64_t expirations = 0;
        if (::read(clockSetFD_, &expirations, sizeof expirations) < 0 && errno == ECANCELED) {
            itimerspec far{};
            far.it_value.tv_sec = INT32_MAX;
            ::timerfd_settime(clockSetFD_, TFD_TIMER_ABSTIME | TFD_TIMER_CANCEL_ON_SET, &far, nullptr);
        }
        look();
    });
}

void WakeWatcher::look() {
    switch (detector_.observe(ClockSample::now())) {
    case WakeDetector::Cause::resumed: wake_("resumed"); break;
    case WakeDetector::Cause::clockJumped: wake_("clock set"); break;
    case WakeDetector::Cause::none: break;
    }
}

void WakeWatcher::prepareForSleep(bool going) {
    if (!going && detector_.resumed(ClockSample::now())) wake_("resumed");
}

}  // namespace zent::shell
