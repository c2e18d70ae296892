#include "lanshare/Core/HTTPServer.h"

#include "lanshare/Core/ServiceAnnouncement.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/sendfile.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <vector>
#include <cerrno>
#include <cstring>
#include <system_error>

namespace lanshare {

struct HTTPServer::Connection {
    enum class Phase { readingHead, receiving, writing, draining };

    int fd = -1;
    std::string client;
    Phase phase = Phase::readingHead;
    std::string buffer;  // what came in and is not answered yet: the next head, maybe more
    std::size_t scanned = 0;  // bytes of buffer already searched for the end of a head
    std::uint32_t watched = EPOLLIN;
    Reply reply;
    std::size_t sent = 0;  // bytes of reply.bytes already out
    std::size_t drained = 0;
    std::int64_t bodyLeft = 0;  // request body bytes still to come while receiving
    std::int64_t opened = 0;      // ms of the monotonic clock when the current head was awaited
    std::int64_t lastActive = 0;  // the last byte in or out
    std::uint64_t moved = 0;      // bytes of the answer out so far
    // The current window of the transfer rate: when it began and what had moved by then.
    std::int64_t windowStart = 0;
    std::uint64_t movedAtWindowStart = 0;
};

namespace {

// A client that keeps sending after its answer (a body nobody reads) is cut off here.
constexpr std::size_t drainLimit = 1 << 20;
// The pieces a made body (a zip) is sent in.
constexpr std::size_t sourceChunk = 256 << 10;

[[noreturn]] void fail(const char* what) { throw std::system_error(errno, std::generic_category(), what); }

std::string clientAddress(const sockaddr_storage& peer, socklen_t length) {
    if (peer.ss_family != AF_INET && peer.ss_family != AF_INET6) return "?";
    char host[NI_MAXHOST];
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&peer), length, host, sizeof host, nullptr, 0, NI_NUMERICHOST) != 0)
        return "?";
    // IPv4 clients reach the dual-stack socket as ::ffff:a.b.c.d; the log shows a.b.c.d.
    std::string text = host;
    for (std::size_t at; (at = text.find("::ffff:")) != std::string::npos;) text.erase(at, 7);
    return text;
}

}  // namespace

HTTPServer::HTTPServer(std::uint16_t port, const std::filesystem::path& root, RequestHandler::LogSink onLog,
                       Options options)
    : handler_(SharedFolder(root), std::move(onLog), options.clock ? *options.clock : zent::SystemClock::shared(),
               options.features),
      options_(std::move(options)),
      requestedPort_(port) {
    listenFD_ = ::socket(AF_INET6, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFD_ < 0 && errno == EAFNOSUPPORT)
        listenFD_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFD_ < 0) fail("socket");
    if (!options_.diagnostics) options_.diagnostics = [](std::string_view) {};
    if (!options_.monotonicMs)
        options_.monotonicMs = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
}

HTTPServer::~HTTPServer() {
    if (loop_.joinable()) {
        const std::uint64_t one = 1;
        [[maybe_unused]] ssize_t ignored = ::write(wakeFD_, &one, sizeof one);
        loop_.join();
    }
    // Withdrawn before the socket closes, so no browser is sent to a port nobody serves.
    advertiser_.reset();
    for (auto& [fd, connection] : connections_) ::close(fd);
    connections_.clear();
    for (int fd : {listenFD_, epollFD_, wakeFD_})
        if (fd >= 0) ::close(fd);
}

void HTTPServer::bindAndListen() {
    const int on = 1;
    ::setsockopt(listenFD_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage address{};
    socklen_t length = 0;
    int family = AF_INET;
    socklen_t familyLength = sizeof family;
    ::getsockopt(listenFD_, SOL_SOCKET, SO_DOMAIN, &family, &familyLength);
    if (family == AF_INET6) {
        const int off = 0;
        ::setsockopt(listenFD_, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
        v6->sin6_family = AF_INET6;
        v6->sin6_addr = in6addr_any;
        v6->sin6_port = htons(requestedPort_);
        length = sizeof *v6;
        if (::bind(listenFD_, reinterpret_cast<sockaddr*>(&address), length) == 0) {
            if (::listen(listenFD_, SOMAXCONN) != 0) fail("listen");
            return;
        }
        // A kernel with IPv6 switched off still hands out IPv6 sockets that cannot bind.
        if (errno != EADDRNOTAVAIL && errno != EAFNOSUPPORT) fail("bind");
        ::close(listenFD_);
        listenFD_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (listenFD_ < 0) fail("socket");
        ::setsockopt(listenFD_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        address = {};
    }
    auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
    v4->sin_family = AF_INET;
    v4->sin_addr.s_addr = htonl(INADDR_ANY);
    v4->sin_port = htons(requestedPort_);
    if (::bind(listenFD_, reinterpret_cast<sockaddr*>(&address), sizeof *v4) != 0) fail("bind");
    if (::listen(listenFD_, SOMAXCONN) != 0) fail("listen");
}

std::uint16_t HTTPServer::start() {
    bindAndListen();
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(listenFD_, reinterpret_cast<sockaddr*>(&bound), &length) != 0) fail("getsockname");
    port_ = ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6*>(&bound)->sin6_port
                                              : reinterpret_cast<sockaddr_in*>(&bound)->sin_port);

    epollFD_ = ::epoll_create1(EPOLL_CLOEXEC);
    if (epollFD_ < 0) fail("epoll_create1");
    wakeFD_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFD_ < 0) fail("eventfd");
    for (int fd : {listenFD_, wakeFD_}) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (::epoll_ctl(epollFD_, EPOLL_CTL_ADD, fd, &event) != 0) fail("epoll_ctl");
    }
    loop_ = std::thread([this] { run(); });
    ::pthread_setname_np(loop_.native_handle(), "lanshare-http");
    if (options_.advertise)
        advertiser_ = announceService(serviceName, serviceType, port_, options_.diagnostics);
    return port_;
}

void HTTPServer::run() {
    // sendfile has no MSG_NOSIGNAL: a client hanging up mid-body raises SIGPIPE, which would end
    // a process that does not ignore it. Blocked on this thread it stays pending and harmless.
    sigset_t pipe;
    ::sigemptyset(&pipe);
    ::sigaddset(&pipe, SIGPIPE);
    ::pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    epoll_event events[64];
    while (true) {
        // While connections are open the loop wakes each second to close the ones past their time.
        const int count = ::epoll_wait(epollFD_, events, 64, connections_.empty() ? -1 : 1000);
        if (count < 0) {
            if (errno == EINTR) continue;
            options_.diagnostics(std::string("文件分享服务停止接收连接:") + std::strerror(errno));
            return;
        }
        for (int i = 0; i < count; ++i) {
            const int fd = events[i].data.fd;
            if (fd == wakeFD_) return;
            if (fd == listenFD_) {
                acceptAll();
                continue;
            }
            // A connection closed earlier in this batch may have left an event behind.
            auto it = connections_.find(fd);
            if (it != connections_.end()) service(*it->second, events[i].events);
        }
        closeExpired();
    }
}

bool HTTPServer::tooSlow(Connection& connection, std::int64_t now) const {
    // An upload that trickles holds its place as long as a download that does.
    const bool moving = connection.phase == Connection::Phase::writing || connection.phase == Connection::Phase::receiving;
    if (!moving || now - connection.windowStart < options_.rateWindowMs) return false;
    const std::uint64_t moved = connection.moved - connection.movedAtWindowStart;
    const std::int64_t elapsed = now - connection.windowStart;
    if (static_cast<long double>(moved) * 1000 < static_cast<long double>(options_.minimumBytesPerSecond) * elapsed)
        return true;
    connection.windowStart = now;
    connection.movedAtWindowStart = connection.moved;
    return false;
}

void HTTPServer::closeExpired() {
    const std::int64_t now = options_.monotonicMs();
    std::vector<int> expired, slow;
    for (const auto& [fd, connection] : connections_) {
        const bool headLate =
            connection->phase == Connection::Phase::readingHead && now - connection->opened >= headTimeoutMs;
        if (headLate || now - connection->lastActive >= idleTimeoutMs) expired.push_back(fd);
        else if (tooSlow(*connection, now)) slow.push_back(fd);
    }
    for (int fd : expired) {
        // A download cut short is reset: a graceful close would leave what the buffers hold to
        // be sent, the end of the answer behind it, to a client that may never read it.
        Connection& connection = *connections_.at(fd);
        if (connection.phase == Connection::Phase::writing) abort(connection);
        else close(connection);
    }
    for (int fd : slow) {
        Connection& connection = *connections_.at(fd);
        options_.diagnostics(std::string(connection.phase == Connection::Phase::receiving ? "上传" : "下载") +
                             "太慢,已断开:" + connection.client);
        abort(connection);
    }
}

bool HTTPServer::makeRoom(const std::string& client) {
    if (connections_.size() < options_.maxConnections) return true;
    Connection* oldest = nullptr;
    for (const auto& [fd, connection] : connections_)
        if ((connection->phase == Connection::Phase::readingHead || connection->phase == Connection::Phase::draining) &&
            (!oldest || connection->lastActive < oldest->lastActive))
            oldest = connection.get();
    if (oldest) {
        close(*oldest);
        return true;
    }
    // Every place is busy sending an answer. The address holding the most gives one up, its
    // least active, as long as it holds more than the newcomer's would then: several peers
    // each within their share still cannot keep a new one out.
    const auto top = std::max_element(perAddress_.begin(), perAddress_.end(),
                                      [](const auto& a, const auto& b) { return a.second < b.second; });
    const auto mine = perAddress_.find(client);
    const std::size_t held = mine == perAddress_.end() ? 0 : mine->second;
    if (top == perAddress_.end() || top->second <= held + 1) return false;
    for (const auto& [fd, connection] : connections_)
        if (connection->client == top->first && (!oldest || connection->lastActive < oldest->lastActive))
            oldest = connection.get();
    abort(*oldest);
    return true;
}

void HTTPServer::acceptAll() {
    while (true) {
        sockaddr_storage peer{};
        socklen_t length = sizeof peer;
        const int fd = ::accept4(listenFD_, reinterpret_cast<sockaddr*>(&peer), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
                // The pending connection keeps the listener readable: without a pause the loop
                // would spin until a descriptor comes free.
                epoll_event event{};
                event.data.fd = listenFD_;
                ::epoll_ctl(epollFD_, EPOLL_CTL_MOD, listenFD_, &event);
                acceptPaused_ = true;
            }
            return;  // EAGAIN, or a connection that died while queued
        }
        std::string client = clientAddress(peer, length);
        // Checked before making room: a peer over its share never pushes another client out.
        const auto held = perAddress_.find(client);
        if ((held != perAddress_.end() && held->second >= options_.connectionsPerAddress) || !makeRoom(client)) {
            ::close(fd);
            continue;
        }
        // Answers go out whole as they are written: the end of one is not held back waiting for
        // the client to acknowledge the one before on a connection kept open.
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto connection = std::make_unique<Connection>();
        connection->fd = fd;
        connection->opened = connection->lastActive = options_.monotonicMs();
        connection->client = std::move(client);
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = fd;
        if (::epoll_ctl(epollFD_, EPOLL_CTL_ADD, fd, &event) != 0) {
            ::close(fd);
            continue;
        }
        ++perAddress_[connection->client];
        connections_[fd] = std::move(connection);
    }
}

void HTTPServer::service(Connection& connection, std::uint32_t events) {
    switch (connection.phase) {
        case Connection::Phase::readingHead:
            readHead(connection);
            break;
        case Connection::Phase::receiving:
            receiveBody(connection);
            break;
        case Connection::Phase::writing:
            if (events & (EPOLLOUT | EPOLLERR | EPOLLHUP)) {
                const int fd = connection.fd;
                writeReply(connection);
                // Requests sent ahead while this answer went out are answered now.
                if (connections_.contains(fd)) answerBuffered(connection);
            }
            break;
        case Connection::Phase::draining:
            drain(connection);
            break;
    }
}

void HTTPServer::readHead(Connection& connection) {
    const std::size_t before = connection.buffer.size();
    connection.buffer.resize(before + readChunk);
    const ssize_t got = ::recv(connection.fd, connection.buffer.data() + before, readChunk, 0);
    connection.buffer.resize(before + (got > 0 ? static_cast<std::size_t>(got) : 0));
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    if (got > 0) connection.lastActive = options_.monotonicMs();
    if (!answerBuffered(connection)) return;
    // The peer went away before its head was whole, or the head grew past any real request.
    if (connection.phase == Connection::Phase::readingHead && (got <= 0 || connection.buffer.size() > headLimit))
        close(connection);
}

bool HTTPServer::answerBuffered(Connection& connection) {
    const int fd = connection.fd;
    while (connection.phase == Connection::Phase::readingHead) {
        const std::size_t end = connection.buffer.find("\r\n\r\n", connection.scanned);
        if (end == std::string::npos) {
            connection.scanned = connection.buffer.size() >= 3 ? connection.buffer.size() - 3 : 0;
            return true;
        }
        // Only an answer with a sink reads a body; any other body closes the connection after
        // the answer.
        connection.reply = handler_.handle(std::string_view(connection.buffer).substr(0, end), connection.client);
        connection.buffer.erase(0, end + 4);
        connection.scanned = 0;
        if (connection.reply.sink) {
            connection.phase = Connection::Phase::receiving;
            connection.bodyLeft = connection.reply.bodyLength;
            connection.moved = connection.movedAtWindowStart = 0;
            connection.windowStart = options_.monotonicMs();
            if (connection.reply.sendContinue && connection.bodyLeft > static_cast<std::int64_t>(connection.buffer.size())) {
                static constexpr std::string_view goOn = "HTTP/1.1 100 Continue\r\n\r\n";
                // A fresh connection's socket buffer always has room for these few bytes.
                [[maybe_unused]] ssize_t ignored = ::send(connection.fd, goOn.data(), goOn.size(), MSG_NOSIGNAL);
            }
            const std::size_t now = static_cast<std::size_t>(std::min<std::int64_t>(connection.bodyLeft, connection.buffer.size()));
            // What follows the body is no request to answer: the connection ends after this one.
            const std::string early = connection.buffer.substr(0, now);
            connection.buffer.clear();
            if (!feedBody(connection, early)) return false;
            return connections_.contains(fd);
        }
        startWriting(connection);
        if (!connections_.contains(fd)) return false;
    }
    return true;
}

void HTTPServer::startWriting(Connection& connection) {
    connection.phase = Connection::Phase::writing;
    connection.sent = 0;
    connection.moved = connection.movedAtWindowStart = 0;
    connection.windowStart = options_.monotonicMs();
    writeReply(connection);
}

bool HTTPServer::feedBody(Connection& connection, std::string_view bytes) {
    Reply& reply = connection.reply;
    connection.bodyLeft -= static_cast<std::int64_t>(bytes.size());
    if (!bytes.empty() && !reply.sink->write(bytes)) {
        reply.bytes = reply.sink->failure();
    } else if (connection.bodyLeft > 0) {
        return true;
    } else {
        reply.bytes = reply.sink->finish();
    }
    // Done with the body either way; what the client still sends is drained after the answer.
    reply.sink.reset();
    reply.keepAlive = false;
    reply.bytes.insert(reply.bytes.find("\r\n") + 2, "Connection: close\r\n");
    const int fd = connection.fd;
    startWriting(connection);
    return connections_.contains(fd);
}

void HTTPServer::receiveBody(Connection& connection) {
    char chunk[65536];
    const std::size_t want = static_cast<std::size_t>(std::min<std::int64_t>(connection.bodyLeft, sizeof chunk));
    const ssize_t got = ::recv(connection.fd, chunk, want, 0);
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
    // The client went away mid-body: the sink goes with the connection and keeps nothing.
    if (got <= 0) return close(connection);
    connection.lastActive = options_.monotonicMs();
    connection.moved += static_cast<std::uint64_t>(got);
    feedBody(connection, std::string_view(chunk, static_cast<std::size_t>(got)));
}

void HTTPServer::writeReply(Connection& connection) {
    Reply& reply = connection.reply;
    if (connection.sent < reply.bytes.size()) {
        // MSG_MORE lets the head share a packet with the first bytes of the file.
        const int flags = MSG_NOSIGNAL | (reply.file ? MSG_MORE : 0);
        const ssize_t written =
            ::send(connection.fd, reply.bytes.data() + connection.sent, reply.bytes.size() - connection.sent, flags);
        if (written < 0) {
            if (errno == EAGAIN || errno == EINTR) return watch(connection, EPOLLOUT);
            return close(connection);
        }
        connection.sent += static_cast<std::size_t>(written);
        connection.moved += static_cast<std::uint64_t>(written);
        connection.lastActive = options_.monotonicMs();
        if (connection.sent < reply.bytes.size()) return watch(connection, EPOLLOUT);
    }
    // One chunk per turn: several downloads share the thread a chunk at a time.
    if (reply.file && reply.length > 0) {
        off_t offset = static_cast<off_t>(reply.offset);
        const ssize_t written = ::sendfile(connection.fd, reply.file.get(), &offset,
                                           static_cast<std::size_t>(std::min(reply.length, bodyChunk)));
        if (written < 0) {
            if (errno == EAGAIN || errno == EINTR) return watch(connection, EPOLLOUT);
            return close(connection);
        }
        if (written > 0) {
            connection.moved += static_cast<std::uint64_t>(written);
            connection.lastActive = options_.monotonicMs();
            reply.offset += written;
            reply.length -= written;
            if (reply.length > 0) return watch(connection, EPOLLOUT);
        }
        // written == 0: the file shrank since its size was announced; the response ends short.
    }
    if (reply.source) {
        // The next piece is made only when the last went out: one piece per turn, as for files.
        std::optional<std::string> piece = reply.source->next(sourceChunk);
        // A body that cannot go on is cut with a reset, never ended as if it were whole.
        if (!piece) return abort(connection);
        if (!piece->empty()) {
            reply.bytes = std::move(*piece);
            connection.sent = 0;
            return watch(connection, EPOLLOUT);
        }
        reply.source.reset();
    }
    reply.file.reset();
    // An answer that ended short leaves the client waiting for the rest: only the end of the
    // connection tells it the answer is over.
    if (reply.keepAlive && reply.length == 0) {
        // Ready for the next request, which has the usual time for its head.
        reply = Reply();
        connection.phase = Connection::Phase::readingHead;
        connection.opened = connection.lastActive;
        return watch(connection, EPOLLIN);
    }
    connection.buffer.clear();
    connection.buffer.shrink_to_fit();
    // A half close, then reading until the client hangs up: closing with unread bytes in the
    // socket would send a reset that can destroy the answer before the client reads it.
    ::shutdown(connection.fd, SHUT_WR);
    connection.phase = Connection::Phase::draining;
    watch(connection, EPOLLIN);
}

void HTTPServer::drain(Connection& connection) {
    char scratch[4096];
    while (true) {
        const ssize_t got = ::recv(connection.fd, scratch, sizeof scratch, 0);
        if (got < 0 && (errno == EAGAIN || errno == EINTR)) return;
        if (got <= 0) return close(connection);
        connection.lastActive = options_.monotonicMs();
        connection.drained += static_cast<std::size_t>(got);
        if (connection.drained > drainLimit) return close(connection);
    }
}

void HTTPServer::watch(Connection& connection, std::uint32_t events) {
    // A connection answering one small request after another never changes what it waits for.
    if (connection.watched == events) return;
    connection.watched = events;
    epoll_event event{};
    event.events = events;
    event.data.fd = connection.fd;
    if (::epoll_ctl(epollFD_, EPOLL_CTL_MOD, connection.fd, &event) != 0) close(connection);
}

void HTTPServer::abort(Connection& connection) {
    const linger reset{1, 0};
    ::setsockopt(connection.fd, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    close(connection);
}

void HTTPServer::close(Connection& connection) {
    const int fd = connection.fd;
    if (auto held = perAddress_.find(connection.client); held != perAddress_.end() && --held->second == 0)
        perAddress_.erase(held);
    ::epoll_ctl(epollFD_, EPOLL_CTL_DEL, fd, nullptr);
    ::close(fd);
    connections_.erase(fd);  // destroys the connection: nothing may touch it after this
    if (acceptPaused_) {
        epoll_event event{};
        event.events = EPOLLIN;
        event.data.fd = listenFD_;
        ::epoll_ctl(epollFD_, EPOLL_CTL_MOD, listenFD_, &event);
        acceptPaused_ = false;
    }
}

}  // namespace lanshare
