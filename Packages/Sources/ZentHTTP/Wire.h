#pragma once
// What a backend and its HTTP child (zent-http) say to each other over one socket. A message
// is a list of fields, each its length (8 bytes, little endian) and its bytes, so bodies and
// headers pass whole whatever they hold.
//   backend -> child: "perform", method, url, time-out (ms), size limit, body, header count,
//                     then name and value of each header
//                     "web-url", url
//   child -> backend: any number of 'm' (bytes moved: the exchange is alive), then one of
//                     'a' status, header count, name and value of each header, body
//                     'a' "1" or "0" (for "web-url")
//                     'e' the transport error's message
#include "ZentHTTP/HTTPClient.h"

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace zent::http::wire {

inline constexpr char moved = 'm';
inline constexpr char answer = 'a';
inline constexpr char failure = 'e';

inline constexpr std::string_view performOperation = "perform";
inline constexpr std::string_view webURLOperation = "web-url";

// A message that does not read as one: cut short in a field, a field beyond its bound, a
// number that is none.
class MalformedMessage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

void appendField(std::string& out, std::string_view field);
void appendNumber(std::string& out, std::uint64_t number);

// Reads fields from a stream; fill puts exactly the bytes asked for into its buffer or throws.
class FieldReader {
public:
    using Fill = std::function<void(char* into, std::size_t bytes)>;
    explicit FieldReader(Fill fill) : fill_(std::move(fill)) {}

    char tag();
    // Throws MalformedMessage when the field is longer than limit, before reading it.
    std::string field(std::size_t limit);
    std::uint64_t number(std::uint64_t limit);

private:
    Fill fill_;
};

std::string performMessage(const Request& request);
std::string webURLMessage(const std::string& url);
std::string answerMessage(const Response& response);
std::string webURLAnswer(bool web);
std::string failureMessage(std::string_view message);

// The rest of a 'perform' message once its operation field has been read.
Request readRequest(FieldReader& reader);
// The rest of an 'a' answer to "perform": the body up to bodyLimit, the status line's fields
// and headers up to headerBudget bytes in all.
Response readAnswer(FieldReader& reader, std::size_t bodyLimit, std::size_t headerBudget);

}  // namespace zent::http::wire
