/*
 * Holds a listening socket from construction to destruction, so a test can look for its port in a
 * port list or hand its descriptor to a child. No connection is ever accepted.
 */
#pragma once
// A TCP socket of the test process itself, listening on a free loopback port.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>

namespace sysmon::testing {

class LoopbackListener {
public:
    LoopbackListener() {
        // Close-on-exec keeps the socket out of programs the test starts, unless the descriptor is
        // passed on deliberately.
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port is still 0 from the zeroed address, so bind picks a free one and getsockname,
        // which must come after it, reads it back.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(fd_, 4) != 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen on loopback");
        port_ = ntohs(address.sin_port);
    }
    ~LoopbackListener() { ::close(fd_); }
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    std::int64_t port() const { return port_; }
    int fd() const { return fd_; }

private:
    int fd_ = -1;
    std::int64_t port_ = 0;
};

}  // namespace sysmon::testing
