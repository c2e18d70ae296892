/*
 * Speaks HTTP over a plain blocking socket so that tests control each byte and the way a
 * connection ends. The constructor connects or throws, and the object owns the descriptor until it
 * is destroyed or reset. The reading methods share one loop with a deadline, which ends quietly on
 * a time-out, a close or an error and hands back what came. parseResponse turns those bytes into
 * status, headers and body, and roundTrip joins the steps for a single request.
 */
#include "RawHTTP.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <strings.h>
#include <system_error>

namespace lanshare::testing {

// Lengths are compared first, so "Content" does not match "Content-Length". When a header is
// repeated, the first one wins.
std::optional<std::string> RawResponse::header(std::string_view name) const {
    for (const auto& [key, value] : headerLines)
        if (key.size() == name.size() && ::strncasecmp(key.data(), name.data(), name.size()) == 0) return value;
    return std::nullopt;
}

namespace {

// A colon in the host selects IPv6. The returned length is that of the structure filled in, which
// bind and connect need along with the address.
socklen_t addressOf(const std::string& host, std::uint16_t port, sockaddr_storage& address) {
    address = {};
    if (host.find(':') != std::string::npos) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        ::inet_pton(AF_INET6, host.c_str(), &v6->sin6_addr);
        return sizeof *v6;
    }
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    v4->sin_family = AF_INET;
    v4->sin_port = htons(port);
    ::inet_pton(AF_INET, host.c_str(), &v4->sin_addr);
    return sizeof *v4;
}

}  // namespace

RawConnection::RawConnection(const std::string& host, std::uint16_t port, const RawConnectionOptions& options) {
    sockaddr_storage address{};
    const socklen_t length = addressOf(host, port, address);
    fd_ = ::socket(address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) throw std::system_error(errno, std::generic_category(), "socket");
    // The size is set before connecting because TCP settles its window scaling in the handshake.
    if (options.receiveBuffer > 0)
        ::setsockopt(fd_, SOL_SOCKET, SO_RCVBUF, &options.receiveBuffer, sizeof options.receiveBuffer);
    if (!options.source.empty()) {
        sockaddr_storage local{};
        // Port 0 lets the system choose the local port; only the address is fixed.
        const socklen_t localLength = addressOf(options.source, 0, local);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&local), localLength) != 0) {
            // close may change errno, so it is saved first. The descriptor is closed by hand
            // because a constructor that throws gets no destructor call.
            const int error = errno;
            ::close(fd_);
            throw std::system_error(error, std::generic_category(), "bind");
        }
    }
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0) {
        const int error = errno;
        ::close(fd_);
        throw std::system_error(error, std::generic_category(), "connect");
    }
}

RawConnection::~RawConnection() {
    // After resetNow the field is -1, and closing the old number again could hit a descriptor
    // opened since.
    if (fd_ >= 0) ::close(fd_);
}

// One call may take only part of the bytes, so the loop goes on with the rest. MSG_NOSIGNAL turns
// writing to a closed connection into an exception instead of a signal that ends the test process.
void RawConnection::send(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) throw std::system_error(errno, std::generic_category(), "send");
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
}

void RawConnection::shutdownWrite() { ::shutdown(fd_, SHUT_WR); }

void RawConnection::resetNow() {
    // Lingering switched on with zero seconds makes close send a reset and discard unsent data.
    const linger abort{1, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::close(fd_);
    fd_ = -1;
}

namespace {

// Reads up to count bytes within the time-out, handing each piece to `take`; gives how many came.
template <class Take>
std::size_t readUpTo(int fd, std::size_t count, std::chrono::milliseconds timeout, Take take) {
    std::size_t total = 0;
    // One deadline covers the whole read, so a peer that sends slowly cannot stretch it with each
    // piece.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[65536];
    while (total < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd watch{fd, POLLIN, 0};
        if (::poll(&watch, 1, static_cast<int>(left.count())) <= 0) break;
        // Asking for no more than is still wanted leaves later bytes in the socket for the next
        // call.
        const ssize_t got = ::recv(fd, buffer, std::min(sizeof buffer, count - total), 0);
        if (got <= 0) break;
        take(buffer, static_cast<std::size_t>(got));
        total += static_cast<std::size_t>(got);
    }
    return total;
}

}  // namespace

std::string RawConnection::readSome(std::size_t count, std::chrono::milliseconds timeout) {
    std::string out;
    readUpTo(fd_, count, timeout, [&out](const char* bytes, std::size_t size) { out.append(bytes, size); });
    return out;
}

RawResponse RawConnection::readResponse(bool headOnly, std::chrono::milliseconds timeout) {
    std::string bytes;
    // The head is read one byte at a time so that none of the body is swallowed with it. The
    // time-out applies to each byte here.
    while (bytes.find("\r\n\r\n") == std::string::npos) {
        const std::string more = readSome(1, timeout);
        if (more.empty()) return parseResponse(bytes);
        bytes += more;
    }
    RawResponse response = parseResponse(bytes);
    // A missing Content-Length counts as 0, which leaves the body empty.
    const std::size_t length = headOnly ? 0 : std::stoul(response.header("Content-Length").value_or("0"));
    response.body = readSome(length, timeout);
    return response;
}

std::size_t RawConnection::readAway(std::size_t count, std::chrono::milliseconds timeout) {
    return readUpTo(fd_, count, timeout, [](const char*, std::size_t) {});
}

std::string RawConnection::readAll(std::chrono::milliseconds timeout) {
    // npos is the largest size, so only a close, an error or the deadline ends this read.
    return readSome(std::string::npos, timeout);
}

bool RawConnection::closedBy(std::chrono::milliseconds timeout) {
    pollfd watch{fd_, POLLIN, 0};
    if (::poll(&watch, 1, static_cast<int>(timeout.count())) <= 0) return false;
    char byte;
    // Peeking leaves the byte in place. Unread data gives 1 and so counts as still open; an
    // orderly close gives 0 and a reset -1.
    return ::recv(fd_, &byte, 1, MSG_PEEK) <= 0;
}

bool RawConnection::droppedBy(std::chrono::milliseconds timeout) {
    // poll reports errors and hang-ups even when not asked, so a reset is noticed as well as a
    // shutdown.
    pollfd watch{fd_, POLLRDHUP, 0};
    return ::poll(&watch, 1, static_cast<int>(timeout.count())) > 0;
}

RawResponse parseResponse(const std::string& bytes) {
    RawResponse response;
    if (bytes.empty()) {
        response.closedWithoutAnswer = true;
        return response;
    }
    const std::size_t headEnd = bytes.find("\r\n\r\n");
    // Without a blank line headEnd is npos, so everything received is taken as head and the body
    // stays empty.
    const std::string head = bytes.substr(0, headEnd);
    response.body = headEnd == std::string::npos ? std::string() : bytes.substr(headEnd + 4);
    std::size_t position = 0;
    bool first = true;
    while (position <= head.size()) {
        std::size_t end = head.find("\r\n", position);
        if (end == std::string::npos) end = head.size();
        const std::string line = head.substr(position, end - position);
        if (first) {
            response.statusLine = line;
            // In "HTTP/1.1 200 OK" the code takes positions 9 to 11, so a line of at least 12
            // characters holds it; a shorter one leaves the status 0.
            if (line.size() >= 12) response.status = std::stoi(line.substr(9, 3));
            first = false;
        } else if (const std::size_t colon = line.find(": "); colon != std::string::npos) {
            response.headerLines.emplace_back(line.substr(0, colon), line.substr(colon + 2));
        }
        // Stepping over the CRLF from the last line puts position past the end of the head, which
        // ends the loop.
        position = end + 2;
    }
    return response;
}

// The answer counts as complete when the server closes; on a connection kept open this would wait
// out the ten seconds of readAll.
RawResponse roundTrip(std::uint16_t port, std::string_view request, const std::string& host) {
    RawConnection connection(host, port);
    connection.send(request);
    return parseResponse(connection.readAll());
}

std::string getRequest(std::string_view target, std::string_view extraLines, std::string_view method) {
    std::string request(method);
    request += " ";
    request += target;
    request += " HTTP/1.1\r\nHost: test\r\nConnection: close\r\n";
    // Each extra line brings its own CRLF, since only the closing blank line is added after them.
    request += extraLines;
    request += "\r\n";
    return request;
}

}  // namespace lanshare::testing
