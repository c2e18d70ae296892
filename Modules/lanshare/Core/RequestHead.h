#pragma once
// The request head as the server reads it: request line, header map and target.
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace lanshare {

// Without the spaces and tabs at both ends, as header values are read.
std::string_view trimBlanks(std::string_view text);
// ASCII letters in lower case, as header names and tokens are compared.
std::string asciiLower(std::string_view text);

struct RequestHead {
    std::string method;
    std::string target;
    std::string version;  // "HTTP/1.1"; empty when the request line names none
    // Names in lower case as written (not trimmed, so "Range :" is not "range"); values trimmed
    // of spaces and tabs; a later line replaces an earlier one of the same name.
    std::map<std::string, std::string> headers;

    // None when the request line has fewer than two words.
    static std::optional<RequestHead> parse(std::string_view head);

    const std::string* header(std::string_view lowerCaseName) const;

    // True when the connection may carry another request after this one's answer: HTTP/1.1
    // without "Connection: close", and no body that would be read as the next request.
    bool keepsConnection() const;
};

// The parts of a request target (RFC 3986 reference) that the routes read, still encoded.
struct RequestTarget {
    std::string path = "/";
    std::string query;

    // A target with control characters does not parse and stands for "/".
    static RequestTarget parse(std::string_view target);

    // The decoded value of the first query item with this name; "" when it is absent, has no
    // value or does not decode.
    std::string queryItem(std::string_view name) const;
};

}  // namespace lanshare
