// Time of a request through ZentHTTP against a server on loopback, the size of a year's holiday
// schedule: the first request of the process, then a burst of requests one after the other
// (a sync of several years), then one request after a pause of QUIET seconds (default 12: the
// spell after which nothing of an earlier request is kept). Loopback takes the network's own
// time out of it: what is left is the client's cost.
//   http-request-bench [burst]   (default 20)
#include "ZentHTTP/FakeHTTPServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

using namespace zent::http;
using Clock = std::chrono::steady_clock;

namespace {

double timedRequest(const std::string& url) {
    const auto start = Clock::now();
    const Response response = perform({.url = url});
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (response.status != 200) {
        std::fprintf(stderr, "http-request-bench: status %ld\n", response.status);
        std::exit(1);
    }
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    const int burst = argc > 1 ? std::atoi(argv[1]) : 20;
    const char* quietText = std::getenv("QUIET");
    const int quiet = quietText ? std::atoi(quietText) : 12;
    // About the size of one year's schedule as the calendar downloads it.
    const std::string schedule(6 * 1024, 'x');
    FakeHTTPServer server([&](const ReceivedRequest&) { return Response{200, {{"Content-Type", "application/json"}}, schedule}; });
    const std::string url = server.baseURL() + "/2026.json";

    const double first = timedRequest(url);
    std::vector<double> times;
    for (int i = 0; i < burst; ++i) times.push_back(timedRequest(url));
    std::sort(times.begin(), times.end());
    std::this_thread::sleep_for(std::chrono::seconds(quiet));
    const double afterQuiet = timedRequest(url);
    std::printf("first %.2f ms  burst of %d: median %.2f ms (%.2f-%.2f)  after %d s quiet %.2f ms\n", first, burst,
                times[times.size() / 2], times.front(), times.back(), quiet, afterQuiet);
}
