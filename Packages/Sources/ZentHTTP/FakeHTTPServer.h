#pragma once
// A small HTTP/1.1 server on loopback for tests: each request goes to a handler, one
// connection at a time, closed after the answer. Outside services are pointed at it.
#include "ZentHTTP/HTTPClient.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace zent::http {

struct ReceivedRequest {
    std::string method;
    std::string target;  // path and query as sent
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
};

class FakeHTTPServer {
public:
    using Handler = std::function<Response(const ReceivedRequest&)>;

    explicit FakeHTTPServer(Handler handler);
    ~FakeHTTPServer();
    FakeHTTPServer(const FakeHTTPServer&) = delete;
    FakeHTTPServer& operator=(const FakeHTTPServer&) = delete;

    int port() const { return port_; }
    std::string baseURL() const { return "http://127.0.0.1:" + std::to_string(port_); }
    std::vector<ReceivedRequest> requests() const;
    void setHandler(Handler handler);

private:
    void serve();
    void answer(int connection);

    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    Handler handler_;
    std::vector<ReceivedRequest> requests_;
    std::thread thread_;
};

}  // namespace zent::http
