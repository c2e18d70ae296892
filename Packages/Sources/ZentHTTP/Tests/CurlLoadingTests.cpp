// Its own program: whether libcurl is mapped is a fact of the whole process, which the other
// HTTP tests change.
#include "ZentHTTP/CurlLibrary.h"
#include "ZentHTTP/FakeHTTPServer.h"

#include "ZentTesting/MappedLibraries.h"
#include "ZentTesting/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace std::chrono_literals;
using namespace zent::http;
using zent::testing::waitUntil;

namespace {

bool curlMapped() {
    return zent::testing::libraryMapped("libcurl.so");
}

}  // namespace

TEST(CurlLoading, MappedOnlyWhileRequestsUseIt) {
    // Nothing in this program has made a request yet.
    EXPECT_FALSE(curlMapped());
    CurlLibrary::shared().setQuietBeforeClosing(200ms);

    std::atomic<bool> mappedDuringRequest{false};
    FakeHTTPServer server([&](const ReceivedRequest&) {
        mappedDuringRequest = curlMapped();
        return Response{200, {}, "ok"};
    });
    // The asking thread outlives the library: what the library left for the thread's exit
    // must not point into unmapped code.
    std::atomic<bool> answered{false}, closed{false};
    std::string body;
    std::thread asker([&] {
        body = perform({.url = server.baseURL() + "/"}).body;
        answered = true;
        waitUntil([&] { return closed.load(); }, 30s);
    });
    EXPECT_TRUE(waitUntil([&] { return answered.load(); }, 30s));
    EXPECT_TRUE(waitUntil([] { return !curlMapped(); }, 30s));
    closed = true;
    asker.join();
    EXPECT_EQ(body, "ok");
    EXPECT_TRUE(mappedDuringRequest);

    // Opened again by the next request, and closed again after it.
    mappedDuringRequest = false;
    EXPECT_EQ(perform({.url = server.baseURL() + "/"}).body, "ok");
    EXPECT_TRUE(mappedDuringRequest);
    EXPECT_TRUE(waitUntil([] { return !curlMapped(); }, 30s));
}

TEST(CurlLoading, RequestsRacingTheClosingAlwaysFindItOpen) {
    // With no quiet spell the library closes whenever no request holds it, so the threads
    // below keep opening it while it closes.
    CurlLibrary::shared().setQuietBeforeClosing(0ms);
    FakeHTTPServer server([](const ReceivedRequest& r) { return Response{200, {}, r.target}; });
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 5; ++i) {
                const std::string target = "/" + std::to_string(t) + "-" + std::to_string(i);
                if (perform({.url = server.baseURL() + target}).body == target) ++answered;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(answered, 20);
    EXPECT_TRUE(waitUntil([] { return !curlMapped(); }, 30s));
}

TEST(CurlLoading, AMissingLibraryIsATransportErrorNamingIt) {
    CurlLibrary absent("libzent-absent-curl.so.4", 1s);
    try {
        absent.use();
        FAIL() << "an absent library was opened";
    } catch (const TransportError& error) {
        EXPECT_NE(std::string(error.what()).find("libzent-absent-curl.so.4"), std::string::npos) << error.what();
    }
}
