/*
 * Exercises perform, isWebURL and formEscape from the caller's side, with servers on loopback in
 * place of outside services. Most tests give a FakeHTTPServer a handler, send it a request and
 * check the response, and where it matters also what the server recorded. TricklingServer covers
 * what FakeHTTPServer can't do: spread one body over time.
 */
#include "ZentHTTP/FakeHTTPServer.h"

#include <gtest/gtest.h>

#include <thread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace std::chrono_literals;
using namespace zent::http;

TEST(HTTPClient, PostWithHeadersAndBody) {
    FakeHTTPServer server([](const ReceivedRequest& r) {
        // The server stores header names in lower case, so the lookup must use "x-token" although
        // "X-Token" is sent; at() would throw on the other spelling.
        return Response{201, {{"X-Echo", r.headers.at("x-token")}}, "got " + r.body};
    });
    Response response = perform({.method = "POST", .url = server.baseURL() + "/api?q=1", .headers = {{"X-Token", "abc"}}, .body = "a=1&b=%E4"});
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, "got a=1&b=%E4");
    EXPECT_EQ(response.headers.at("x-echo"), "abc");
    // No waiting is needed: the server records a request before it runs the handler, so it is
    // listed once perform returns.
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/api?q=1");
}

TEST(HTTPClient, ErrorStatusIsAResponseAndTransportFailuresThrow) {
    FakeHTTPServer server([](const ReceivedRequest&) { return Response{500, {}, "no"}; });
    EXPECT_EQ(perform({.url = server.baseURL() + "/"}).status, 500);

    // Borrows a port number from a server that is destroyed at the end of the block, so nothing
    // listens there when the request is made.
    int closedPort;
    {
        FakeHTTPServer gone([](const ReceivedRequest&) { return Response{}; });
        closedPort = gone.port();
    }
    EXPECT_THROW(perform({.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/"}), TransportError);

    // Silent for longer than the time-out.
    FakeHTTPServer slow([](const ReceivedRequest&) {
        // Longer than the request's 200 ms but shorter than the 5.2 s after which HTTPChild gives
        // up on a silent child (200 ms plus 5 s grace). If the child did not keep the time-out
        // itself, "late" would arrive and the test would fail. The destructor of slow waits for
        // this sleep to end.
        std::this_thread::sleep_for(2500ms);
        return Response{200, {}, "late"};
    });
    Request request{.url = slow.baseURL() + "/"};
    request.timeout = 200ms;
    EXPECT_THROW(perform(request), TransportError);
}

TEST(HTTPClient, OversizedAnswerAndForeignSchemesAreRefused) {
    FakeHTTPServer server([](const ReceivedRequest&) { return Response{200, {}, std::string(5000, 'x')}; });
    Request request{.url = server.baseURL() + "/"};
    // The body has 5000 bytes, five times the limit; an answer cut down to the limit would not
    // pass either, as a throw is expected.
    request.maxResponseBytes = 1000;
    EXPECT_THROW(perform(request), TransportError);
    EXPECT_THROW(perform({.url = "file:///etc/passwd"}), TransportError);
}

TEST(HTTPClient, FormEscape) {
    // Covers each branch: letters stay, a space becomes a plus, and the Chinese character is
    // escaped as its three UTF-8 bytes.
    EXPECT_EQ(formEscape("a b&c=中"), "a+b%26c%3D%E4%B8%AD");
}

// A server on loopback that answers with a body it sends a few bytes at a time.
class TricklingServer {
public:
    // Listens before the thread starts, so a client can connect before accept is reached. The
    // thread serves a single connection and then ends, so each instance is good for one request.
    TricklingServer(int pieces, std::chrono::milliseconds pause) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener_, 1);
        socklen_t length = sizeof address;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this, pieces, pause] {
            int connection = ::accept(listener_, nullptr, nullptr);
            if (connection < 0) return;
            char buffer[4096];
            (void)::read(connection, buffer, sizeof buffer);
            // Each piece is one byte, so the number of pieces is also the body's length.
            std::string head = "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(pieces) + "\r\nConnection: close\r\n\r\n";
            (void)::write(connection, head.data(), head.size());
            for (int i = 0; i < pieces; ++i) {
                std::this_thread::sleep_for(pause);
                (void)::write(connection, "x", 1);
            }
            ::close(connection);
        });
    }
    ~TricklingServer() {
        // The thread sits in accept until a client connects, so a test must make its request
        // before the server goes out of scope.
        thread_.join();
        ::close(listener_);
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread thread_;
};

TEST(HTTPClient, TheTimeOutCountsSilenceNotTheWholeAnswer) {
    // Eight bytes 300 ms apart: 2.4 s in all, never silent for the 1-second time-out.
    TricklingServer server(8, 300ms);
    Request request{.url = server.url()};
    // A limit on the whole exchange would end it after three bytes, at 300, 600 and 900 ms.
    request.timeout = 1000ms;
    EXPECT_EQ(perform(request).body, "xxxxxxxx");
}

TEST(HTTPClient, KeysNeverFollowARedirectToAnotherOrigin) {
    // Declared before service, whose handler refers to it, so that it is destroyed after it. Its
    // different port alone makes it another origin.
    FakeHTTPServer elsewhere([](const ReceivedRequest&) { return Response{200, {}, "elsewhere"}; });
    FakeHTTPServer service([&](const ReceivedRequest& r) {
        if (r.target == "/moved") return Response{302, {{"Location", "/here"}}, ""};
        // A 307 keeps the method and body, so following it would repeat the whole POST at the
        // other server.
        if (r.target == "/away") return Response{307, {{"Location", elsewhere.baseURL() + "/steal"}}, ""};
        // Reached by way of /here; at() throws if the key was lost on the redirect.
        return Response{200, {}, "here " + r.method + " " + r.headers.at("x-api-key")};
    });
    const std::vector<std::pair<std::string, std::string>> keys{{"Authorization", "Bearer secret"}, {"x-api-key", "secret"}};
    // Within the origin the redirect is followed, headers and all; a POST becomes a GET on 302.
    Response same = perform({.method = "POST", .url = service.baseURL() + "/moved", .headers = keys, .body = "b"});
    EXPECT_EQ(same.status, 200);
    EXPECT_EQ(same.body, "here GET secret");
    // Elsewhere it is not followed at all.
    Response away = perform({.method = "POST", .url = service.baseURL() + "/away", .headers = keys, .body = "b"});
    EXPECT_EQ(away.status, 307);
    EXPECT_EQ(away.headers.at("location"), elsewhere.baseURL() + "/steal");
    // The status shows only what the caller got; this shows that no request reached the other
    // server.
    EXPECT_TRUE(elsewhere.requests().empty());
}

TEST(HTTPClient, WebURLsAreAbsoluteHTTPOrHTTPS) {
    const std::pair<const char*, bool> cases[] = {
        {"https://api.example.com/v1/chat/completions", true},
        {"http://127.0.0.1:8080/v1/messages", true},
        {"HTTPS://API.EXAMPLE.COM/v1", true},
        {"ftp://files.example.com/x", false},
        {"file:///etc/passwd", false},
        {"api.example.com/v1", false},
        {"", false},
    };
    // Every case starts a child of its own, since isWebURL asks the same program that makes the
    // requests.
    for (const auto& [url, web] : cases) EXPECT_EQ(isWebURL(url), web) << url;
}
