#pragma once
// A bare client for the server tests: it sends exactly the bytes given (malformed heads
// included) and reads what comes back until the server closes.
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lanshare::testing {

// 2024-01-01 01:02:03 UTC, which is 09:02:03 where the tests pretend to be.
inline constexpr std::int64_t testTimeMs = 1704070923000;

struct RawResponse {
    bool closedWithoutAnswer = false;  // the connection ended and no byte came
    int status = 0;
    std::string statusLine;
    std::vector<std::pair<std::string, std::string>> headerLines;  // as sent, in order
    std::string body;

    // The value of the header with this name (compared without case); none when absent.
    std::optional<std::string> header(std::string_view name) const;
};

struct RawConnectionOptions {
    std::string source{};   // the local address to speak from ("127.0.0.2"); the system's pick when empty
    int receiveBuffer = 0;  // a fixed receive buffer in bytes, bounding what the server can push ahead
};

class RawConnection {
public:
    // host "127.0.0.1" or "::1". Throws std::system_error when it cannot connect.
    RawConnection(const std::string& host, std::uint16_t port, const RawConnectionOptions& options = {});
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    void send(std::string_view bytes);
    // Tells the server no more bytes come (a client that gives up mid-head).
    void shutdownWrite();
    // Drops the connection with a reset, as a browser tab that is closed mid-download.
    void resetNow();
    // Everything until the server closes, within the time-out; a reset ends the reading too.
    std::string readAll(std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // One whole answer on a connection that stays open: the head, then as many body bytes as
    // its Content-Length says (none for the answer to a HEAD request, when headOnly).
    RawResponse readResponse(bool headOnly = false, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Up to count bytes (fewer when the server closes first).
    std::string readSome(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // Reads and forgets up to count bytes; gives how many came.
    std::size_t readAway(std::size_t count, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    // True when the server closed the connection within the time-out.
    bool closedBy(std::chrono::milliseconds timeout);
    // True when the server reset or shut the connection within the time-out, seen without
    // reading what is still unread.
    bool droppedBy(std::chrono::milliseconds timeout);

private:
    int fd_ = -1;
};

RawResponse parseResponse(const std::string& bytes);

// One request and its whole answer.
RawResponse roundTrip(std::uint16_t port, std::string_view request, const std::string& host = "127.0.0.1");

// "GET <target> HTTP/1.1" with a Host line, "Connection: close" (the answer ends with the
// connection), the extra lines and the blank line.
std::string getRequest(std::string_view target, std::string_view extraLines = "", std::string_view method = "GET");

}  // namespace lanshare::testing
