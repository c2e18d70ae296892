#pragma once
// What lets a browser reuse and resume a download safely: the file's validators (ETag and
// Last-Modified) and how a request's conditions (If-None-Match, If-Modified-Since, If-Range)
// weigh against them.
#include "lanshare/Core/RequestHead.h"

#include <sys/stat.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lanshare {

struct Validators {
    std::string etag;          // strong, quoted: changes with the file's identity, size and time
    std::int64_t modified = 0;  // seconds since 1970
    std::string lastModified;  // the same as an HTTP date

    static Validators of(const struct stat& info);

    // True when a GET or HEAD may be answered 304 Not Modified. If-None-Match decides when
    // present (weak comparison); If-Modified-Since only without it.
    bool notModified(const RequestHead& request) const;

    // True when a Range may be honoured: no If-Range, or one naming this very version (the
    // strong ETag, or exactly the Last-Modified date). Otherwise the whole file goes out.
    bool rangeStillValid(const RequestHead& request) const;
};

// "Sun, 06 Nov 1994 08:49:37 GMT" (RFC 9110 IMF-fixdate).
std::string httpDate(std::int64_t secondsSinceEpoch);
// The IMF-fixdate form only (what browsers send back); none for anything else.
std::optional<std::int64_t> parseHTTPDate(std::string_view text);

}  // namespace lanshare
