#include "battery/Core/SupplyWatch.h"

#include <linux/netlink.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

namespace battery {
namespace {

// The kernel's own uevents; those udev forwards later come on another group.
constexpr std::uint32_t kernelEventGroup = 1;

int bootTimer() {
    // The boot-time clock counts the time asleep, so a fallback due during a suspend comes at once.
    int timer = ::timerfd_create(CLOCK_BOOTTIME, TFD_CLOEXEC | TFD_NONBLOCK);
    if (timer < 0) timer = ::timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC | TFD_NONBLOCK);
    if (timer < 0) throw std::runtime_error(std::string("battery: timerfd: ") + std::strerror(errno));
    return timer;
}

int wakeEvent() {
    int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wake < 0) throw std::runtime_error(std::string("battery: eventfd: ") + std::strerror(errno));
    return wake;
}

}  // namespace

bool isPowerSupplyEvent(std::string_view message) {
    // NUL-separated KEY=value fields after the "action@devpath" header.
    while (!message.empty()) {
        const std::size_t end = message.find('\0');
        const std::string_view field = message.substr(0, end);
        if (field == "SUBSYSTEM=power_supply") return true;
        if (end == std::string_view::npos) break;
        message.remove_prefix(end + 1);
    }
    return false;
}

int SupplyWatch::openKernelEvents() {
    const int socket = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_KOBJECT_UEVENT);
    if (socket < 0) return -1;
    sockaddr_nl address{};
    address.nl_family = AF_NETLINK;
    address.nl_groups = kernelEventGroup;
    if (::bind(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(socket);
        return -1;
    }
    return socket;
}

SupplyWatch::SupplyWatch(int events, std::chrono::milliseconds fallback, std::function<void()> look)
    : events_(events),
      timer_(bootTimer()),
      wake_(wakeEvent()),
      fallback_(fallback),
      look_(std::move(look)),
      thread_([this] { run(); }) {}

SupplyWatch::~SupplyWatch() {
    stopping_ = true;
    lookNow();
    thread_.join();
    if (events_ >= 0) ::close(events_);
    ::close(timer_);
    ::close(wake_);
}

void SupplyWatch::lookNow() {
    std::uint64_t one = 1;
    (void)!::write(wake_, &one, sizeof one);
}

void SupplyWatch::armFallback() {
    itimerspec due{};
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(fallback_).count();
    due.it_value = timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
    ::timerfd_settime(timer_, 0, &due, nullptr);
}

bool SupplyWatch::drainEvents() {
    bool supply = false;
    std::array<char, 8192> buffer;
    for (;;) {
        sockaddr_storage from{};
        socklen_t fromLength = sizeof from;
        const ssize_t length = ::recvfrom(events_, buffer.data(), buffer.size(), 0,
                                          reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < 0) {
            if (errno == EINTR) continue;
            // EAGAIN: all read. ENOBUFS: some were lost, so something may have changed.
            return supply || errno == ENOBUFS;
        }
        if (length == 0) return supply;  // a stream-like peer that hung up: nothing more to read
        // On the netlink socket only the kernel (port 0) speaks for the devices.
        if (from.ss_family == AF_NETLINK && reinterpret_cast<const sockaddr_nl&>(from).nl_pid != 0) continue;
        supply = supply || isPowerSupplyEvent(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
    }
}

void SupplyWatch::run() {
    pthread_setname_np(pthread_self(), "supply-watch");
    armFallback();
    while (!stopping_) {
        pollfd fds[3] = {{timer_, POLLIN, 0}, {wake_, POLLIN, 0}, {events_, POLLIN, 0}};
        if (::poll(fds, events_ >= 0 ? 3 : 2, -1) < 0) continue;  // EINTR
        std::uint64_t count = 0;
        bool due = false;
        if (fds[0].revents & POLLIN) due = ::read(timer_, &count, sizeof count) > 0 || due;
        if (fds[1].revents & POLLIN) due = ::read(wake_, &count, sizeof count) > 0 || due;
        // An error is a queue that overflowed: reading reports it, and events were lost.
        if (events_ >= 0 && (fds[2].revents & (POLLIN | POLLERR))) due = drainEvents() || due;
        if (events_ >= 0 && (fds[2].revents & (POLLHUP | POLLNVAL))) {
            // A source that can say no more: the fallback carries on alone.
            ::close(events_);
            events_ = -1;
        }
        if (stopping_) break;
        if (!due) continue;
        look_();
        armFallback();
    }
}

}  // namespace battery
