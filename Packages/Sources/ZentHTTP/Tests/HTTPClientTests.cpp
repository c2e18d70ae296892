#include "ZentHTTP/FakeHTTPServer.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using namespace zent::http;

TEST(HTTPClient, PostWithHeadersAndBody) {
    FakeHTTPServer server([](const ReceivedRequest& r) {
        return Response{201, {{"X-Echo", r.headers.at("x-token")}}, "got " + r.body};
    });
    Response response = perform({.method = "POST", .url = server.baseURL() + "/api?q=1", .headers = {{"X-Token", "abc"}}, .body = "a=1&b=%E4"});
    EXPECT_EQ(response.status, 201);
    EXPECT_EQ(response.body, "got a=1&b=%E4");
    EXPECT_EQ(response.headers.at("x-echo"), "abc");
    auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "POST");
    EXPECT_EQ(seen[0].target, "/api?q=1");
}

TEST(HTTPClient, ErrorStatusIsAResponseAndTransportFailuresThrow) {
    FakeHTTPServer server([](const ReceivedRequest&) { return Response{500, {}, "no"}; });
    EXPECT_EQ(perform({.url = server.baseURL() + "/"}).status, 500);

    int closedPort;
    {
        FakeHTTPServer gone([](const ReceivedRequest&) { return Response{}; });
        closedPort = gone.port();
    }
    EXPECT_THROW(perform({.url = "http://127.0.0.1:" + std::to_string(closedPort) + "/"}), TransportError);

    FakeHTTPServer slow([](const ReceivedRequest&) {
        std::this_thread::sleep_for(600ms);
        return Response{200, {}, "late"};
    });
    Request request{.url = slow.baseURL() + "/"};
    request.timeout = 200ms;
    EXPECT_THROW(perform(request), TransportError);
}

TEST(HTTPClient, OversizedAnswerAndForeignSchemesAreRefused) {
    FakeHTTPServer server([](const ReceivedRequest&) { return Response{200, {}, std::string(5000, 'x')}; });
    Request request{.url = server.baseURL() + "/"};
    request.maxResponseBytes = 1000;
    EXPECT_THROW(perform(request), TransportError);
    EXPECT_THROW(perform({.url = "file:///etc/passwd"}), TransportError);
}

TEST(HTTPClient, FormEscape) {
    EXPECT_EQ(formEscape("a b&c=中"), "a+b%26c%3D%E4%B8%AD");
}
