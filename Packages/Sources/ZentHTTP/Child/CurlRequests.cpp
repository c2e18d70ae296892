/*
 * Carries out one HTTP request with libcurl and decides which redirects to follow. The outer loop
 * performs one hop at a time: each hop sets up a fresh easy handle, drives it through a multi
 * handle until it ends or falls silent, and turns libcurl's failures into TransportError.
 * Callbacks fill the response's body and headers during the transfer, and the loop then reads the
 * status and the redirect target from them. A separate check parses an address without touching
 * the network.
 */
#include "ZentHTTP/Child/CurlRequests.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>

namespace zent::http::child {
namespace {

struct Collector {
    std::string* body;
    std::size_t limit;
    bool overflow = false;
};

// Returning fewer bytes than were offered makes libcurl stop with a write error, so the flag
// records the real cause for performOnce. The check comes before the append: with a limit of 100
// and 90 bytes held, a chunk of 10 is kept, while one of 11 is refused whole.
size_t collectBody(char* data, size_t size, size_t count, void* user) {
    auto* collector = static_cast<Collector*>(user);
    std::size_t bytes = size * count;
    if (collector->body->size() + bytes > collector->limit) {
        collector->overflow = true;
        return 0;  // aborts the transfer
    }
    collector->body->append(data, bytes);
    return bytes;
}

// libcurl hands over one header line per call. Lines without a colon, such as the status line and
// the blank last one, are skipped. Names are lower-cased because performWithCurl looks up
// "location"; a repeated header keeps only its last value. The split is at the first colon, so a
// value may contain others.
size_t collectHeader(char* data, size_t size, size_t count, void* user) {
    auto* headers = static_cast<std::map<std::string, std::string>*>(user);
    std::string line(data, size * count);
    std::size_t colon = line.find(':');
    if (colon != std::string::npos) {
        std::string name = line.substr(0, colon);
        std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
        std::string value = line.substr(colon + 1);
        auto notSpace = [](unsigned char c) { return !std::isspace(c); };
        value.erase(value.begin(), std::find_if(value.begin(), value.end(), notSpace));
        value.erase(std::find_if(value.rbegin(), value.rend(), notSpace).base(), value.end());
        (*headers)[name] = value;
    }
    return size * count;
}

// Runs the transfer; the time-out counts from the last byte that moved in either direction,
// so that a long answer that keeps coming is not cut off while a silent server is.
CURLcode transfer(CURL* easy, std::chrono::milliseconds idleLimit, const Moved& signalMoved) {
    std::unique_ptr<CURLM, decltype(&curl_multi_cleanup)> multi(curl_multi_init(), curl_multi_cleanup);
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_FAILED_INIT;
    auto last = std::chrono::steady_clock::now();
    curl_off_t moved = 0;
    CURLcode result = CURLE_OK;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
            result = CURLE_FAILED_INIT;
            break;
        }
        // No running transfer means this one has ended, well or badly; its outcome is found only
        // in the message queue.
        if (running == 0) {
            int left = 0;
            while (CURLMsg* message = curl_multi_info_read(multi.get(), &left))
                if (message->msg == CURLMSG_DONE) result = message->data.result;
            break;
        }
        curl_off_t down = 0, up = 0;
        curl_easy_getinfo(easy, CURLINFO_SIZE_DOWNLOAD_T, &down);
        curl_easy_getinfo(easy, CURLINFO_SIZE_UPLOAD_T, &up);
        const auto now = std::chrono::steady_clock::now();
        if (down + up != moved) {
            moved = down + up;
            last = now;
            signalMoved();
        } else if (now - last > idleLimit) {
            result = CURLE_OPERATION_TIMEDOUT;
            break;
        }
        // Waits for socket activity, but at most 50 ms, so that the silence check above still runs
        // when the server sends nothing.
        curl_multi_poll(multi.get(), nullptr, 0, 50, nullptr);
    }
    curl_multi_remove_handle(multi.get(), easy);
    return result;
}

std::string originOf(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return {};
    auto part = [&](CURLUPart which, unsigned flags) {
        char* value = nullptr;
        if (curl_url_get(parsed.get(), which, &value, flags) != CURLUE_OK || value == nullptr) return std::string();
        std::string out(value);
        curl_free(value);
        std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
        return out;
    };
    return part(CURLUPART_SCHEME, 0) + "://" + part(CURLUPART_HOST, 0) + ":" + part(CURLUPART_PORT, CURLU_DEFAULT_PORT);
}

// Runs a single hop. An HTTP error status such as 404 is an ordinary response here; only a failed
// transfer throws.
Response performOnce(const Request& request, const Moved& moved) {
    std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) throw TransportError("curl_easy_init 失败");
    Response response;
    Collector collector{&response.body, request.maxResponseBytes};

    curl_easy_setopt(curl.get(), CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_CUSTOMREQUEST, request.method.c_str());
    curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);  // time-outs without SIGALRM in threads
    curl_easy_setopt(curl.get(), CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.timeout.count()));
    // Redirects are followed by perform(), which knows which ones may see the headers.
    curl_easy_setopt(curl.get(), CURLOPT_FOLLOWLOCATION, 0L);
    // Only web protocols: a redirect must not lead to file:// or anything else.
    curl_easy_setopt(curl.get(), CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION, collectBody);
    curl_easy_setopt(curl.get(), CURLOPT_WRITEDATA, &collector);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERFUNCTION, collectHeader);
    curl_easy_setopt(curl.get(), CURLOPT_HEADERDATA, &response.headers);
    // libcurl does not copy the body, so the request must outlive the transfer. The explicit size
    // lets the body hold zero bytes, and an empty POST or PUT still goes out as a request with a
    // body of length 0.
    if (!request.body.empty() || request.method == "POST" || request.method == "PUT") {
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDS, request.body.data());
        curl_easy_setopt(curl.get(), CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
    }
    std::unique_ptr<curl_slist, decltype(&curl_slist_free_all)> headers(nullptr, curl_slist_free_all);
    for (const auto& [name, value] : request.headers) {
        std::string line = name + ": " + value;
        // The append returns the list's head, usually the same pointer; without release() first,
        // reset() would free the list just extended.
        headers.reset(curl_slist_append(headers.release(), line.c_str()));
    }
    if (headers) curl_easy_setopt(curl.get(), CURLOPT_HTTPHEADER, headers.get());

    CURLcode code = transfer(curl.get(), request.timeout, moved);
    // Tested before the code, since an aborted write would otherwise surface as libcurl's general
    // write error.
    if (collector.overflow) throw TransportError("响应过大");
    if (code == CURLE_OPERATION_TIMEDOUT) throw TransportError("超时:服务器长时间没有数据");
    if (code != CURLE_OK) throw TransportError(curl_easy_strerror(code));
    curl_easy_getinfo(curl.get(), CURLINFO_RESPONSE_CODE, &response.status);
    // The string belongs to the easy handle, so it is copied into the headers before the handle
    // goes.
    char* location = nullptr;
    if (curl_easy_getinfo(curl.get(), CURLINFO_REDIRECT_URL, &location) == CURLE_OK && location != nullptr)
        response.headers["location"] = location;  // made absolute against the request's address
    return response;
}

}  // namespace

Response performWithCurl(const Request& request, const Moved& moved) {
    constexpr int maxRedirects = 5;
    Request current = request;
    const std::string origin = originOf(request.url);
    for (int hop = 0;; ++hop) {
        Response response = performOnce(current, moved);
        const bool redirect = response.status == 301 || response.status == 302 || response.status == 303 ||
                              response.status == 307 || response.status == 308;
        auto location = response.headers.find("location");
        // At most five redirects are followed, so six requests are sent; the sixth response is
        // returned even if it redirects again.
        if (!redirect || location == response.headers.end() || hop == maxRedirects) return response;
        // The request's headers carry API keys: a redirect to another origin is handed back
        // as the response, never followed with them.
        if (originOf(location->second) != origin) return response;
        current.url = location->second;
        // A 303 turns any method into GET, a 301 or 302 only POST; 307 and 308 repeat the method
        // and body unchanged. The headers are kept in every case.
        if (response.status == 303 || ((response.status == 301 || response.status == 302) && current.method == "POST")) {
            current.method = "GET";
            current.body.clear();
        }
    }
}

// True only for an address that parses and has the scheme http or https. With no flags the parser
// guesses no scheme, so "host/path" is refused.
bool webURLWithCurl(const std::string& url) {
    std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> parsed(curl_url(), curl_url_cleanup);
    if (!parsed || curl_url_set(parsed.get(), CURLUPART_URL, url.c_str(), 0) != CURLUE_OK) return false;
    char* scheme = nullptr;
    if (curl_url_get(parsed.get(), CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK || scheme == nullptr) return false;
    const std::string found(scheme);
    curl_free(scheme);
    return found == "http" || found == "https";
}

}  // namespace zent::http::child
