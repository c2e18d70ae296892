// zent-http: runs one request for the backend that started it and exits. The request comes on
// stdin, the answer goes to stdout (one socket), in the form of ZentHTTP/Wire.h. Nothing of
// the request (it may hold keys) is ever printed.
#include "ZentHTTP/Child/CurlRequests.h"
#include "ZentHTTP/Wire.h"

#include <curl/curl.h>

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

using namespace zent::http;

class StreamEnded : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void readExactly(char* into, std::size_t bytes) {
    while (bytes > 0) {
        const ssize_t got = ::read(STDIN_FILENO, into, bytes);
        if (got > 0) {
            into += got;
            bytes -= static_cast<std::size_t>(got);
        } else if (got == 0 || errno != EINTR) {
            throw StreamEnded("the request ended early");
        }
    }
}

// A backend that has gone away reads nothing more: the request is not worth finishing.
void writeAll(std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
        if (put > 0) bytes.remove_prefix(static_cast<std::size_t>(put));
        else if (put < 0 && errno != EINTR) std::_Exit(1);
    }
}

// Tells the backend the exchange is alive, a few times a second while bytes move.
child::Moved aliveSigns() {
    return [last = std::chrono::steady_clock::time_point{}]() mutable {
        const auto now = std::chrono::steady_clock::now();
        if (now - last < std::chrono::milliseconds(200)) return;
        last = now;
        writeAll(std::string_view(&wire::moved, 1));
    };
}

std::string answerTo(wire::FieldReader& reader) {
    const std::string operation = reader.field(16);
    if (operation == wire::webURLOperation) return wire::webURLAnswer(child::webURLWithCurl(reader.field(1 << 20)));
    if (operation != wire::performOperation) throw wire::MalformedMessage("unknown operation");
    const Request request = readRequest(reader);
    // Most of the child's start (some 8 ms: the TLS library's set-up), which reading an
    // address does not need.
    if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return wire::failureMessage("网络库无法初始化");
    try {
        return wire::answerMessage(child::performWithCurl(request, aliveSigns()));
    } catch (const TransportError& error) {
        return wire::failureMessage(error.what());
    }
}

}  // namespace

int main() {
    ::signal(SIGPIPE, SIG_IGN);
    wire::FieldReader reader(readExactly);
    try {
        writeAll(answerTo(reader));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zent-http: %s\n", error.what());
        return 1;
    }
    // The answer is out; the backend reaps this process at once, so no clean-up is owed.
    std::_Exit(0);
}
