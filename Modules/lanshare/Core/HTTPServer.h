#pragma once
// The sharing module's HTTP/1.1 file server: one thread with an epoll loop, connections kept
// open between requests as HTTP/1.1 allows, bodies straight from the file with sendfile (or made
// piece by piece, as a zip is), request bodies taken in only where an answer asks for one (an
// upload, a PIN), and a Bonjour announcement while it listens. Destroying the server stops
// everything it runs.
#include "lanshare/Core/RequestHandler.h"

#include "ZentBase/Clock.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>

namespace lanshare {

class ServiceAnnouncement;

struct HTTPServerOptions {
    const zent::Clock* clock = nullptr;  // the times of the access log; the system's when null
    bool advertise = true;               // tests leave the network alone
    std::function<void(std::string_view line)> diagnostics;
    // The time the connection limits are measured in; a steady clock when null.
    std::function<std::int64_t()> monotonicMs;
    // Past the cap the oldest connection still waiting for its head makes room for a new one;
    // when all are sending, the address holding the most gives one up.
    std::size_t maxConnections = 256;
    // One peer may hold this many connections at once; more from the same address are closed
    // at once, so no single client can take every place.
    std::size_t connectionsPerAddress = 16;
    // A download that moves fewer than minimumBytesPerSecond over a whole window is dropped:
    // a reader that stalls (or trickles) cannot keep its place for good.
    std::int64_t minimumBytesPerSecond = 4096;
    std::int64_t rateWindowMs = 30000;
    ShareFeatures features;
};

class HTTPServer {
public:
    using Options = HTTPServerOptions;

    static constexpr const char* serviceName = "Zent 文件分享";
    static constexpr const char* serviceType = "_http._tcp";
    static constexpr std::size_t readChunk = 16384;
    static constexpr std::size_t headLimit = 32768;
    // What one download sends per turn of the loop: large enough that a lone stream is not
    // slowed by the turns, small enough that several still take turns often.
    static constexpr std::int64_t bodyChunk = 2097152;
    // One client must not hold the share: a head (also the next one on a kept connection) has
    // this long to arrive whole, and a connection that moves no byte this long is closed.
    static constexpr std::int64_t headTimeoutMs = 10000;
    static constexpr std::int64_t idleTimeoutMs = 30000;

    // Nothing listens yet. Throws std::system_error when no socket can be had.
    HTTPServer(std::uint16_t port, const std::filesystem::path& root, RequestHandler::LogSink onLog, Options options = {});
    ~HTTPServer();
    HTTPServer(const HTTPServer&) = delete;
    HTTPServer& operator=(const HTTPServer&) = delete;

    // Listens on every interface (IPv6 with IPv4 mapped, or IPv4 alone where there is no IPv6)
    // and serves; gives the port it got. Throws std::system_error (port taken, no rights).
    std::uint16_t start();

    std::uint16_t port() const { return port_; }
    const std::string& rootPath() const { return handler_.folder().rootPath(); }

private:
    struct Connection;

    void run();
    void acceptAll();
    bool makeRoom(const std::string& client);
    void closeExpired();
    void service(Connection& connection, std::uint32_t events);
    void readHead(Connection& connection);
    // Takes request body bytes into the answer's sink; once all came, the sink's answer goes out.
    void receiveBody(Connection& connection);
    bool feedBody(Connection& connection, std::string_view bytes);
    void startWriting(Connection& connection);
    // Answers the whole heads already received, one after another while each answer goes out
    // at once. False when the connection was closed on the way.
    bool answerBuffered(Connection& connection);
    void writeReply(Connection& connection);
    void drain(Connection& connection);
    void watch(Connection& connection, std::uint32_t events);
    void close(Connection& connection);
    // Closes with a reset: the bytes still queued for a client that does not read are dropped
    // at once instead of being held until it does.
    void abort(Connection& connection);
    // True for a download whose window is over and moved less than the floor; a window that
    // kept pace gives way to the next one.
    bool tooSlow(Connection& connection, std::int64_t now) const;
    void bindAndListen();

    RequestHandler handler_;
    Options options_;
    std::uint16_t requestedPort_;
    std::uint16_t port_ = 0;
    int listenFD_ = -1;
    int epollFD_ = -1;
    int wakeFD_ = -1;
    bool acceptPaused_ = false;
    std::map<int, std::unique_ptr<Connection>> connections_;
    std::unordered_map<std::string, std::size_t> perAddress_;  // open connections by client address
    std::unique_ptr<ServiceAnnouncement> advertiser_;
    std::thread loop_;
};

}  // namespace lanshare
