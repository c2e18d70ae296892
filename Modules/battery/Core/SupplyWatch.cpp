#include "battery/Core/SupplyWatch.h"

#include <linux/netlink.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace battery {
namespace {

// The kernel's own uevents; those udev forwards later come on another group.
constexpr std::uint32_t kernelEventGroup = 1;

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

SupplyWatch::SupplyWatch(zent::EventLoop& loop, int events, std::chrono::milliseconds fallback,
                         std::function<void()> look)
    : loop_(loop), events_(events) {
    look_ = loop_.every(
        [look = std::move(look), fallback] {
            look();
            return fallback;  // counted from each look, whatever caused it
        },
        fallback);
    if (events_ >= 0) watch_ = loop_.watch(events_, [this](short revents) { eventsReady(revents); });
}

SupplyWatch::~SupplyWatch() {
    loop_.remove(watch_);
    loop_.remove(look_);
    if (events_ >= 0) ::close(events_);
}

void SupplyWatch::lookNow() {
    loop_.runSoon(look_);
}

void SupplyWatch::eventsReady(short revents) {
    // An error is a queue that overflowed: reading reports it, and events were lost.
    if ((revents & (POLLIN | POLLERR)) != 0 && drainEvents()) loop_.runSoon(look_);
    if ((revents & (POLLHUP | POLLNVAL)) != 0) {
        // A source that can say no more: the fallback carries on alone.
        loop_.remove(watch_);
        ::close(events_);
        events_ = -1;
    }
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

}  // namespace battery
