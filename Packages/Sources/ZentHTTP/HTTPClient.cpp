/*
 * Forwards requests and address checks to one shared HTTPChild description, and escapes form
 * values in this process.
 */
#include "ZentHTTP/HTTPClient.h"

#include "ZentHTTP/HTTPChild.h"

#include <cctype>

namespace zent::http {
namespace {

const HTTPChild& standardChild() {
    // Looked up on first use; initialisation of a local static is thread-safe.
    static const HTTPChild child = HTTPChild::besideProgram();
    return child;
}

}  // namespace

Response perform(const Request& request) {
    return standardChild().perform(request);
}

bool isWebURL(const std::string& url) {
    return standardChild().isWebURL(url);
}

std::string formEscape(const std::string& value) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    // Works on bytes, unsigned so that the shift gives 0 to 15: 0xE4 becomes %E4.
    for (unsigned char c : value) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else if (c == ' ') {
            out += '+';
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

}  // namespace zent::http
