/*
 * Turns requests and answers into flat runs of length-prefixed fields, and reads such runs back
 * through a FieldReader. The builders return one string for the caller to send; the readers take
 * the same fields in the same order. Nothing in a message names its fields, so a builder and its
 * reader must change together. Before readRequest the caller must have read the operation field,
 * and before readAnswer the tag byte.
 */
#include "ZentHTTP/Wire.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

namespace zent::http::wire {
namespace {

constexpr std::size_t numberDigits = 20;  // every uint64_t

void appendRequestHeaders(std::string& out, const std::vector<std::pair<std::string, std::string>>& headers) {
    appendNumber(out, headers.size());
    for (const auto& [name, value] : headers) {
        appendField(out, name);
        appendField(out, value);
    }
}

}  // namespace

void appendField(std::string& out, std::string_view field) {
    std::uint64_t length = field.size();
    // Shifting fixes the byte order whatever the host's own: a length of 300 goes out as 2c 01 and
    // six zero bytes.
    for (int i = 0; i < 8; ++i) out += static_cast<char>((length >> (8 * i)) & 0xff);
    out.append(field);
}

void appendNumber(std::string& out, std::uint64_t number) {
    appendField(out, std::to_string(number));
}

char FieldReader::tag() {
    char tag = 0;
    fill_(&tag, 1);
    return tag;
}

std::string FieldReader::field(std::size_t limit) {
    unsigned char bytes[8];
    fill_(reinterpret_cast<char*>(bytes), sizeof bytes);
    std::uint64_t length = 0;
    // Starts from the last byte, the most significant: 2c 01 00 ... gives 0x01, then 0x012c, which
    // is 300.
    for (int i = 7; i >= 0; --i) length = (length << 8) | bytes[i];
    // Checked before the string is sized, so a senseless length cannot cause a huge allocation.
    if (length > limit) throw MalformedMessage("field of " + std::to_string(length) + " bytes over its bound");
    std::string field(static_cast<std::size_t>(length), '\0');
    if (length > 0) fill_(field.data(), field.size());
    return field;
}

std::uint64_t FieldReader::number(std::uint64_t limit) {
    const std::string text = field(numberDigits);
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character that is no digit, so "12x" yields 12 without an
    // error; comparing end rejects it. Twenty nines pass the length bound but overflow, which
    // error reports.
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > limit)
        throw MalformedMessage("not a number in bounds");
    return value;
}

std::string performMessage(const Request& request) {
    std::string out;
    appendField(out, performOperation);
    appendField(out, request.method);
    appendField(out, request.url);
    // A negative time-out would wrap to a huge unsigned number, beyond what readRequest accepts,
    // so it is sent as 0.
    appendNumber(out, static_cast<std::uint64_t>(std::max<std::int64_t>(request.timeout.count(), 0)));
    appendNumber(out, request.maxResponseBytes);
    appendField(out, request.body);
    appendRequestHeaders(out, request.headers);
    return out;
}

std::string webURLMessage(const std::string& url) {
    std::string out;
    appendField(out, webURLOperation);
    appendField(out, url);
    return out;
}

std::string answerMessage(const Response& response) {
    std::string out(1, answer);
    appendNumber(out, static_cast<std::uint64_t>(response.status));
    appendNumber(out, response.headers.size());
    for (const auto& [name, value] : response.headers) {
        appendField(out, name);
        appendField(out, value);
    }
    appendField(out, response.body);
    return out;
}

std::string webURLAnswer(bool web) {
    std::string out(1, answer);
    appendField(out, web ? "1" : "0");
    return out;
}

std::string failureMessage(std::string_view message) {
    std::string out(1, failure);
    appendField(out, message);
    return out;
}

Request readRequest(FieldReader& reader) {
    // The backend is trusted; the bounds only keep a confused stream from taking all memory.
    constexpr std::size_t textLimit = 1 << 20;
    constexpr std::size_t bodyLimit = std::size_t(1) << 31;
    Request request;
    request.method = reader.field(textLimit);
    request.url = reader.field(textLimit);
    request.timeout = std::chrono::milliseconds(reader.number(std::uint64_t(1) << 40));
    request.maxResponseBytes = reader.number(SIZE_MAX);
    request.body = reader.field(bodyLimit);
    const std::uint64_t headers = reader.number(1 << 16);
    for (std::uint64_t i = 0; i < headers; ++i) {
        // Read in a statement of its own because the name precedes its value in the stream, and
        // the evaluation order of function arguments is not fixed.
        std::string name = reader.field(textLimit);
        request.headers.emplace_back(std::move(name), reader.field(textLimit));
    }
    return request;
}

Response readAnswer(FieldReader& reader, std::size_t bodyLimit, std::size_t headerBudget) {
    Response response;
    response.status = static_cast<long>(reader.number(999));
    const std::uint64_t headers = reader.number(headerBudget);
    // Names and values draw on one allowance: with a budget of 100, a name of 10 and a value of 60
    // leave 30, and a next field of 31 bytes throws. Empty fields use none of it, so the count has
    // its own bound above.
    std::size_t left = headerBudget;
    auto budgeted = [&] {
        std::string text = reader.field(left);
        left -= text.size();
        return text;
    };
    for (std::uint64_t i = 0; i < headers; ++i) {
        // An assignment evaluates its right side first, so reading the name inside the brackets
        // below would swap it with the value.
        std::string name = budgeted();
        response.headers[std::move(name)] = budgeted();
    }
    response.body = reader.field(bodyLimit);
    return response;
}

}  // namespace zent::http::wire
