/*
 * Cuts a raw request head into method, target, version and headers, and separately cuts a target
 * into path and query. Both stay percent-encoded until queryItem has split the query and decodes
 * the pieces, so an encoded "&" or "=" inside a value cannot break it apart. The parsed structs
 * own their strings and do not depend on the text they came from.
 */
#include "lanshare/Core/RequestHead.h"

#include "lanshare/Core/PercentEncoding.h"

#include <cctype>
#include <vector>

namespace lanshare {

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

std::string asciiLower(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lower;
}

namespace {

// Empty pieces are kept: "a,,b" gives "a", "" and "b". Even empty text gives one piece, which is
// why parse may call front() unchecked. The views point into the caller's text.
std::vector<std::string_view> split(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    std::size_t position = 0;
    while (true) {
        const std::size_t found = text.find(separator, position);
        if (found == std::string_view::npos) {
            parts.push_back(text.substr(position));
            return parts;
        }
        parts.push_back(text.substr(position, found - position));
        position = found + separator.size();
    }
}

bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

}  // namespace

std::optional<RequestHead> RequestHead::parse(std::string_view head) {
    const std::vector<std::string_view> lines = split(head, "\r\n");
    std::vector<std::string_view> words;
    // Repeated spaces leave empty pieces; dropping them lets "GET   /x" still count as two words.
    for (std::string_view word : split(lines.front(), " "))
        if (!word.empty()) words.push_back(word);
    if (words.size() < 2) return std::nullopt;

    RequestHead request;
    request.method = words[0];
    request.target = words[1];
    if (words.size() > 2) request.version = words[2];
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::size_t colon = lines[i].find(':');
        if (colon == std::string_view::npos) continue;
        request.headers[asciiLower(lines[i].substr(0, colon))] = std::string(trimBlanks(lines[i].substr(colon + 1)));
    }
    return request;
}

bool RequestHead::keepsConnection() const {
    if (version != "HTTP/1.1" || header("transfer-encoding")) return false;
    // Compared as text, so a spelling such as "00" also counts as a body and ends the connection.
    if (const std::string* length = header("content-length"); length && *length != "0") return false;
    const std::string* connection = header("connection");
    if (!connection) return true;
    for (std::string_view token : split(*connection, ",")) {
        if (asciiLower(trimBlanks(token)) == "close") return false;
    }
    return true;
}

const std::string* RequestHead::header(std::string_view lowerCaseName) const {
    auto it = headers.find(std::string(lowerCaseName));
    // Points into the map, so it is valid only while this RequestHead keeps the entry.
    return it == headers.end() ? nullptr : &it->second;
}

RequestTarget RequestTarget::parse(std::string_view target) {
    for (char c : target)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return RequestTarget{};

    // The fragment goes first, so the "?c" in "/a#b?c" is not taken for a query.
    if (const std::size_t hash = target.find('#'); hash != std::string_view::npos) target = target.substr(0, hash);
    RequestTarget out;
    if (const std::size_t question = target.find('?'); question != std::string_view::npos) {
        out.query = target.substr(question + 1);
        target = target.substr(0, question);
    }
    // An absolute form ("http://host:port/path") carries the path after its authority.
    std::size_t schemeEnd = 0;
    while (schemeEnd < target.size() && isSchemeChar(target[schemeEnd])) ++schemeEnd;
    // A scheme needs a leading letter and a colon right after its characters; "/a:b" stops at its
    // slash and stays whole.
    if (schemeEnd > 0 && schemeEnd < target.size() && target[schemeEnd] == ':' &&
        std::isalpha(static_cast<unsigned char>(target[0])))
        target = target.substr(schemeEnd + 1);
    if (target.starts_with("//")) {
        const std::size_t slash = target.find('/', 2);
        target = slash == std::string_view::npos ? std::string_view() : target.substr(slash);
    }
    out.path = target;
    return out;
}

std::string RequestTarget::queryItem(std::string_view name) const {
    if (query.empty()) return {};
    for (std::string_view item : split(query, "&")) {
        const std::size_t equals = item.find('=');
        // Without "=", substr takes the whole item, so a bare "p" still matches by name.
        const std::optional<std::string> itemName = percentDecode(item.substr(0, equals));
        if (!itemName || *itemName != name) continue;
        if (equals == std::string_view::npos) return {};
        return percentDecode(item.substr(equals + 1)).value_or(std::string());
    }
    return {};
}

}  // namespace lanshare
