// Its own program: what is mapped is a fact of the whole process, which other tests would change.
#include "ZentHTTP/FakeHTTPServer.h"
#include "ZentHTTP/HTTPChild.h"

#include "ZentTesting/MappedLibraries.h"
#include "ZentTesting/TempFolder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

using namespace std::chrono_literals;
using namespace zent::http;

TEST(HTTPChild, TheAskingProcessNeverMapsTheNetworkOrTLSLibraries) {
    FakeHTTPServer server([](const ReceivedRequest&) { return Response{200, {}, "ok"}; });
    EXPECT_EQ(perform({.url = server.baseURL() + "/"}).body, "ok");
    EXPECT_TRUE(isWebURL("https://example.com/"));
    // Right after the answer, not after some spell: nothing was ever loaded here.
    for (const char* library : {"libcurl.so", "libssl.so", "libcrypto.so", "libp11-kit.so", "libgnutls.so"})
        EXPECT_FALSE(zent::testing::libraryMapped(library)) << library;
}

TEST(HTTPChild, EachOfConcurrentRequestsGetsItsOwnAnswer) {
    FakeHTTPServer server([](const ReceivedRequest& r) {
        return Response{200, {{"X-Seen", r.headers.at("x-key")}}, r.method + " " + r.target + " " + r.body};
    });
    std::atomic<int> right{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3; ++i) {
                const std::string id = std::to_string(t) + "-" + std::to_string(i);
                const Response response =
                    perform({.method = "POST", .url = server.baseURL() + "/" + id, .headers = {{"X-Key", id}}, .body = id});
                if (response.body == "POST /" + id + " " + id && response.headers.at("x-seen") == id) ++right;
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(right, 18);
}

TEST(HTTPChild, AChildThatFailsIsATransportErrorNeverAHang) {
    zent::testing::TempFolder folder("zent-http-child");
    struct Case {
        const char* name;
        const char* script;  // the child's program; printf's octal escapes write the length fields
        const char* message;
    };
    const Case cases[] = {
        // A status field of three bytes, of which two come.
        {"dies mid-answer", "printf 'ma\\003\\000\\000\\000\\000\\000\\000\\00020'", "网络请求程序意外退出"},
        {"killed mid-answer", "printf 'm'; kill -9 $$", "网络请求程序意外退出"},
        {"writes no answer at all", "exit 3", "网络请求程序意外退出"},
        {"writes something else", "printf 'HTTP/1.1 200 OK\\r\\n\\r\\n'", "网络请求程序的回答无效"},
        // A field claiming 2^56 bytes is refused before anything is set aside for it.
        {"claims a huge field", "printf 'a\\000\\000\\000\\000\\000\\000\\000\\001'; exec sleep 30", "网络请求程序的回答无效"},
        {"stays silent", "exec sleep 30", "网络请求程序长时间没有回答"},
    };
    for (const Case& c : cases) {
        const std::filesystem::path program = folder.put(c.name, std::string("#!/bin/sh\n") + c.script + "\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        const HTTPChild child{.program = program, .grace = 100ms};
        const auto start = std::chrono::steady_clock::now();
        try {
            child.perform({.url = "http://127.0.0.1:9/", .timeout = 100ms});
            ADD_FAILURE() << c.name << ": answered";
        } catch (const TransportError& error) {
            EXPECT_EQ(std::string(error.what()), c.message) << c.name;
        }
        // The sleeping children are killed, not waited for.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 20s) << c.name;
    }
}

TEST(HTTPChild, AMissingProgramIsATransportErrorNamingIt) {
    const HTTPChild child{.program = "/nonexistent/zent-http-absent"};
    try {
        child.isWebURL("https://example.com/");
        FAIL() << "an absent program answered";
    } catch (const TransportError& error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent/zent-http-absent"), std::string::npos) << error.what();
    }
}
