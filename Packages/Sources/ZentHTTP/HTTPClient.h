#pragma once
// The one HTTP client of the backends: libcurl, in a child process per request (HTTPChild.h).
// Outside services are settings with their real address as default; tests point them at a
// server on loopback.
#include <chrono>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace zent::http {

struct Request {
    std::string method = "GET";
    std::string url{};
    std::vector<std::pair<std::string, std::string>> headers{};
    std::string body{};
    // How long the connection may stay silent (connecting, waiting, between bytes), not the
    // whole exchange.
    std::chrono::milliseconds timeout{15000};
    std::size_t maxResponseBytes = 32 * 1024 * 1024;
};

struct Response {
    long status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body{};
};

// The server could not be reached, the time-out passed or the answer was too large.
class TransportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Any HTTP status is a response; only transport failures throw, among them a child that
// cannot be started, dies or answers nonsense. Redirects are followed only
// within the request's origin (scheme, host, port), since its headers may hold keys; any other
// redirect comes back as the response.
Response perform(const Request& request);

// Whether url is an absolute http:// or https:// address as the client reads addresses.
// Throws TransportError when the child that reads it cannot be asked.
bool isWebURL(const std::string& url);

// application/x-www-form-urlencoded escaping of one value.
std::string formEscape(const std::string& value);

}  // namespace zent::http
