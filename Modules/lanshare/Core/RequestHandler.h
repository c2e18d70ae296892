#pragma once
// What the server answers to one request head: the routes, the downloads with their ranges,
// and the access-log entries. No sockets here, so that every answer can be checked as bytes.
#include "lanshare/Core/FileHandle.h"
#include "lanshare/Core/ListingCache.h"
#include "lanshare/Core/RequestHead.h"
#include "lanshare/Core/SharedFolder.h"
#include "lanshare/Shared/LanTypes.h"

#include "ZentBase/Clock.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace lanshare {

// A response: bytes to send, then optionally a stretch of an open file.
struct Reply {
    std::string bytes;
    FileHandle file;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    bool keepAlive = false;  // the connection waits for another request once this is out
};

class RequestHandler {
public:
    using LogSink = std::function<void(const LanLog&)>;

    RequestHandler(SharedFolder folder, LogSink onLog, const zent::Clock& clock);

    const SharedFolder& folder() const { return folder_; }

    // head: the text before the blank line. client: the peer's address for the log. The answer
    // says whether the connection stays open for another request.
    Reply handle(std::string_view head, const std::string& client) const;

    // A download of the decoded relative path, with the Range header's value when there is one.
    Reply sendFile(std::string_view relativePath, const std::string* range, bool headOnly) const;

    // A small complete response: status line, the fixed headers (Connection is added by
    // handle), Content-Length (the body's size unless given), at most one extra header, then
    // the body.
    static std::string smallResponse(std::string_view status, std::optional<std::pair<std::string, std::string>> header,
                                     std::string_view body, std::optional<std::int64_t> length = std::nullopt);

private:
    Reply route(const RequestHead& request, const std::string& client) const;
    std::string clockTime() const;

    // The access-log time is formatted once per second, not once per request.
    mutable std::int64_t clockSecond_ = -1;
    mutable std::string clockText_;
    // Listing pages kept until their folder changes; only the server's thread asks.
    mutable ListingCache listings_;

    SharedFolder folder_;
    LogSink onLog_;
    const zent::Clock& clock_;
};

}  // namespace lanshare
