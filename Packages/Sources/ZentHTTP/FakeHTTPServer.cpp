/*
 * Answers HTTP/1.1 requests on loopback from one background thread. The constructor has the
 * listener ready before it starts the thread, so a client may connect as soon as the object
 * exists. The thread takes one connection at a time: it reads a request, records it, runs the
 * handler and sends the result. The handler and the recorded requests are shared with other
 * threads under one mutex.
 */
#include "ZentHTTP/FakeHTTPServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <system_error>

namespace zent::http {
namespace {

std::string lower(std::string text) {
    // Taking unsigned char keeps bytes above 127 from reaching tolower as negative values, which
    // is undefined.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

const char* reason(long status) {
    switch (status) {
        case 200: return "OK";
        case 204: return "No Content";
        case 400: return "Bad Request";
        case 401: return "Unauthorized";
        case 404: return "Not Found";
        case 429: return "Too Many Requests";
        case 500: return "Internal Server Error";
        // Codes without a phrase here, such as 201 or 302, still get a well-formed status line.
        default: return "Status";
    }
}

}  // namespace

FakeHTTPServer::FakeHTTPServer(Handler handler) : handler_(std::move(handler)) {
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listener_ < 0) throw std::system_error(errno, std::generic_category(), "socket");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, so several servers can run at once; getsockname
    // reads the choice back.
    address.sin_port = 0;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(listener_, 16) != 0) {
        ::close(listener_);
        throw std::system_error(errno, std::generic_category(), "bind/listen");
    }
    socklen_t length = sizeof address;
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

FakeHTTPServer::~FakeHTTPServer() {
    // Set before the shutdown, so that a thread woken by it sees the flag and leaves its loop.
    stopping_ = true;
    ::shutdown(listener_, SHUT_RDWR);
    // Waits for a handler still running; the descriptor is closed only afterwards, as the thread
    // uses it until then.
    if (thread_.joinable()) thread_.join();
    ::close(listener_);
}

std::vector<ReceivedRequest> FakeHTTPServer::requests() const {
    std::lock_guard guard(mutex_);
    return requests_;
}

void FakeHTTPServer::setHandler(Handler handler) {
    std::lock_guard guard(mutex_);
    handler_ = std::move(handler);
}

void FakeHTTPServer::serve() {
    while (!stopping_) {
        pollfd waiting{listener_, POLLIN, 0};
        // The 100 ms limit has stopping_ checked again even when no client comes.
        if (::poll(&waiting, 1, 100) <= 0) continue;
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        if (connection < 0) continue;
        answer(connection);
        ::close(connection);
    }
}

void FakeHTTPServer::answer(int connection) {
    std::string data;
    char buffer[8192];
    std::size_t headerEnd = std::string::npos;
    while (headerEnd == std::string::npos) {
        ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        data.append(buffer, static_cast<std::size_t>(n));
        // Searches all the data so far, since the blank line may be split between two reads.
        headerEnd = data.find("\r\n\r\n");
    }
    ReceivedRequest request;
    std::size_t lineEnd = data.find("\r\n");
    std::string requestLine = data.substr(0, lineEnd);
    std::size_t firstSpace = requestLine.find(' ');
    std::size_t secondSpace = requestLine.find(' ', firstSpace + 1);
    request.method = requestLine.substr(0, firstSpace);
    // For "POST /api?q=1 HTTP/1.1" the spaces are at 4 and 13, so this takes 8 characters from 5.
    request.target = requestLine.substr(firstSpace + 1, secondSpace - firstSpace - 1);
    std::size_t position = lineEnd + 2;
    // The last header's line end is at headerEnd itself, so position then becomes headerEnd + 2
    // and the loop stops.
    while (position < headerEnd) {
        std::size_t end = data.find("\r\n", position);
        std::string line = data.substr(position, end - position);
        std::size_t colon = line.find(':');
        if (colon != std::string::npos) {
            std::string value = line.substr(colon + 1);
            value.erase(0, value.find_first_not_of(' '));
            // A repeated name keeps its last value.
            request.headers[lower(line.substr(0, colon))] = value;
        }
        position = end + 2;
    }
    std::size_t contentLength = 0;
    if (auto it = request.headers.find("content-length"); it != request.headers.end())
        contentLength = std::stoul(it->second);
    // The reads above may already have taken some or all of the body.
    request.body = data.substr(headerEnd + 4);
    while (request.body.size() < contentLength) {
        ssize_t n = ::recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.body.append(buffer, static_cast<std::size_t>(n));
    }

    Handler handler;
    {
        // The handler is copied and called outside the lock, so it may itself call requests() or
        // setHandler(). Recording comes first, so a client that has its answer finds its request
        // listed.
        std::lock_guard guard(mutex_);
        requests_.push_back(request);
        handler = handler_;
    }
    Response response = handler ? handler(request) : Response{404, {}, ""};
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " + reason(response.status) + "\r\n";
    for (const auto& [name, value] : response.headers) head += name + ": " + value + "\r\n";
    head += "Content-Length: " + std::to_string(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    std::string whole = head + response.body;
    std::size_t sent = 0;
    while (sent < whole.size()) {
        // A client may have given up already; MSG_NOSIGNAL turns that into an error instead of a
        // SIGPIPE that would end the process.
        ssize_t n = ::send(connection, whole.data() + sent, whole.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

}  // namespace zent::http
