#include "ZentHTTP/HTTPChild.h"

#include "ZentHTTP/Wire.h"

#include "ZentBase/ProgramPlugin.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

extern char** environ;

namespace zent::http {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* programName = "zent-http";
// Status line and headers of one answer; a body has the request's own bound.
constexpr std::size_t headerBudget = 1 << 20;
constexpr std::size_t errorMessageLimit = 4096;

// One child and the socket to it; the child is killed and reaped when this ends, whatever
// state it is in: once it has answered it has nothing left to do.
class Exchange {
public:
    Exchange(const fs::path& program, std::chrono::milliseconds silenceLimit) : silenceLimit_(silenceLimit) {
        int sockets[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0)
            throw TransportError(std::string("无法启动网络请求程序:") + std::strerror(errno));
        socket_ = sockets[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, sockets[1], STDIN_FILENO);
        posix_spawn_file_actions_adddup2(&actions, sockets[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
        // The caller's blocked or ignored signals are none of the child's business.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        std::string path = program.string();
        char* argv[] = {path.data(), nullptr};
        const int spawned = ::posix_spawn(&pid_, path.c_str(), &actions, &attributes, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        ::close(sockets[1]);
        if (spawned != 0) {
            ::close(socket_);
            pid_ = -1;
            throw TransportError("无法启动网络请求程序 " + path + ":" + std::strerror(spawned));
        }
    }

    ~Exchange() {
        ::close(socket_);
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
    }

    Exchange(const Exchange&) = delete;
    Exchange& operator=(const Exchange&) = delete;

    // A child that stops reading has ended or is about to: what it wrote before tells why,
    // so the answer is read all the same.
    void send(std::string_view bytes) {
        while (!bytes.empty()) {
            waitFor(POLLOUT);
            const ssize_t sent = ::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(sent));
                lastSign_ = Clock::now();
            } else if (sent < 0 && errno != EAGAIN && errno != EINTR) {
                return;
            }
        }
    }

    // Fills exactly `bytes` from the child; every byte that comes shows the child alive.
    void fill(char* into, std::size_t bytes) {
        while (bytes > 0) {
            if (begin_ == buffer_.size()) refill();
            const std::size_t taken = std::min(bytes, buffer_.size() - begin_);
            std::memcpy(into, buffer_.data() + begin_, taken);
            begin_ += taken;
            into += taken;
            bytes -= taken;
        }
    }

private:
    void refill() {
        buffer_.resize(64 * 1024);
        begin_ = 0;
        for (;;) {
            waitFor(POLLIN);
            const ssize_t got = ::recv(socket_, buffer_.data(), buffer_.size(), MSG_DONTWAIT);
            if (got > 0) {
                buffer_.resize(static_cast<std::size_t>(got));
                lastSign_ = Clock::now();
                return;
            }
            if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
                buffer_.clear();
                throw TransportError("网络请求程序意外退出");
            }
        }
    }

    void waitFor(short events) {
        for (;;) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(lastSign_ + silenceLimit_ - Clock::now());
            if (left.count() <= 0) throw TransportError("网络请求程序长时间没有回答");
            pollfd entry{socket_, events, 0};
            const int ready = ::poll(&entry, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 60000)));
            if (ready > 0) return;  // readiness, a hang-up or an error: the call that follows tells
            if (ready < 0 && errno != EINTR) throw TransportError(std::string("poll:") + std::strerror(errno));
        }
    }

    const std::chrono::milliseconds silenceLimit_;
    int socket_ = -1;
    pid_t pid_ = -1;
    std::string buffer_;
    std::size_t begin_ = 0;
    Clock::time_point lastSign_ = Clock::now();
};

// Sends the message and reads the child's records up to its answer; returns the reader
// positioned after the answer's tag, or throws the child's transport error.
template <typename ReadAnswer>
auto exchange(const HTTPChild& child, std::chrono::milliseconds timeout, const std::string& message, ReadAnswer readAnswer) {
    Exchange exchange(child.program, timeout + child.grace);
    exchange.send(message);
    wire::FieldReader reader([&](char* into, std::size_t bytes) { exchange.fill(into, bytes); });
    try {
        for (;;) {
            const char tag = reader.tag();
            if (tag == wire::moved) continue;
            if (tag == wire::failure) throw TransportError(reader.field(errorMessageLimit));
            if (tag != wire::answer) throw wire::MalformedMessage("unknown record");
            return readAnswer(reader);
        }
    } catch (const wire::MalformedMessage&) {
        throw TransportError("网络请求程序的回答无效");
    }
}

}  // namespace

HTTPChild HTTPChild::besideProgram() {
    // Without our own place there is no program to trust: a bare name would run whatever the
    // working directory holds, so the request fails as a missing program instead.
    return HTTPChild{.program = zent::besideProgram(programName)};
}

Response HTTPChild::perform(const Request& request) const {
    return exchange(*this, request.timeout, wire::performMessage(request), [&](wire::FieldReader& reader) {
        return wire::readAnswer(reader, request.maxResponseBytes, headerBudget);
    });
}

bool HTTPChild::isWebURL(const std::string& url) const {
    return exchange(*this, std::chrono::milliseconds(0), wire::webURLMessage(url), [](wire::FieldReader& reader) {
        const std::string web = reader.field(1);
        if (web != "0" && web != "1") throw wire::MalformedMessage("not a yes or no");
        return web == "1";
    });
}

}  // namespace zent::http
