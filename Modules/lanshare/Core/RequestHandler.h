#pragma once
// What the server answers to one request head: the routes, the downloads with their ranges and
// conditions, previews, thumbnails, folder zips, uploads, the PIN, and the access-log entries.
// No sockets here, so that every answer can be checked as bytes.
#include "lanshare/Core/BodyParts.h"
#include "lanshare/Core/FileHandle.h"
#include "lanshare/Core/ListingCache.h"
#include "lanshare/Core/PinGate.h"
#include "lanshare/Core/RequestHead.h"
#include "lanshare/Core/ShareFeatures.h"
#include "lanshare/Core/SharedFolder.h"
#include "lanshare/Core/Thumbnails.h"
#include "lanshare/Shared/LanTypes.h"

#include "ZentBase/Clock.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace lanshare {

// A response: bytes to send, then optionally a stretch of an open file or a body made while it
// goes out. Or, for a request with a body, where that body goes first (the sink then gives the
// answer).
struct Reply {
    std::string bytes;
    FileHandle file;
    std::int64_t offset = 0;
    std::int64_t length = 0;
    std::unique_ptr<BodySource> source;  // sent after bytes, until it ends; the connection then closes
    std::unique_ptr<BodySink> sink;
    std::int64_t bodyLength = 0;  // bytes of request body the sink takes
    bool sendContinue = false;    // the client waits for "100 Continue" before its body
    bool keepAlive = false;  // the connection waits for another request once this is out
};

// Where a download is meant to end up: saved as a file, or shown by the browser itself.
enum class Disposition { attachment, inlinePreview };

class RequestHandler {
public:
    using LogSink = std::function<void(const LanLog&)>;

    RequestHandler(SharedFolder folder, LogSink onLog, const zent::Clock& clock, ShareFeatures features = {});

    const SharedFolder& folder() const { return folder_; }

    // head: the text before the blank line. client: the peer's address for the log. The answer
    // says whether the connection stays open for another request.
    Reply handle(std::string_view head, const std::string& client) const;

    // A download of the decoded relative path, honouring the request's Range and conditions.
    Reply sendFile(std::string_view relativePath, const RequestHead& request, Disposition disposition) const;

    // A small complete response: status line, the fixed headers (Connection is added by
    // handle), Content-Length (the body's size unless given), at most one extra header, then
    // the body.
    static std::string smallResponse(std::string_view status, std::optional<std::pair<std::string, std::string>> header,
                                     std::string_view body, std::optional<std::int64_t> length = std::nullopt);

private:
    Reply route(const RequestHead& request, const std::string& client) const;
    Reply locked(const RequestHead& request, const RequestTarget& target) const;
    Reply pinAttempt(const RequestHead& request, const std::string& client) const;
    Reply upload(const RequestHead& request, const RequestTarget& target, const std::string& client) const;
    Reply zip(const RequestTarget& target, const std::string& client) const;
    Reply thumbnail(const RequestHead& request, const RequestTarget& target) const;
    std::string clockTime() const;

    friend class PinSink;

    // The access-log time is formatted once per second, not once per request.
    mutable std::int64_t clockSecond_ = -1;
    mutable std::string clockText_;
    // Listing pages kept until their folder changes; only the server's thread asks.
    mutable ListingCache listings_;
    mutable Thumbnails thumbnails_;

    SharedFolder folder_;
    LogSink onLog_;
    const zent::Clock& clock_;
    ShareFeatures features_;
    // Tokens and the failures of each address; only the server's thread asks.
    mutable PinGate gate_;
};

}  // namespace lanshare
